#include "larkspan/cli/shell_texts.h"

namespace larkspan::cli {

// sh and bash: single quotes keep brackets and braces from the shell; <(...) hands over a pipe
const char* const kHelpFooter = R"(Examples:
  larkspan-cli upload firmware.spic32 --host 192.168.1.20
  larkspan-cli download backup.qvconf --host 192.168.1.20:9999 --login qv410
  larkspan-cli upload firmware.spic32 --host '[fd00::20]:9999' --password-file <(pass show larkspan)
  larkspan-cli upload firmware.spic32 --hosts devices.txt --jobs 8 --report run.json
  larkspan-cli download 'backup-{host}-{port}.qvconf' --hosts devices.txt

The kind of upload follows the file name: *.spic32 firmware, MPFSImg2*.bin web pages, *.qvconf configuration.
The device: --host or --hosts, else IP_ADDR of Larkspan.ini in the current folder; there is no built-in one.
Port and login default to Larkspan.ini (never written), else port 9999, login qv410.
HOST is a name, an IPv4 address or an IPv6 address: [::1]:9999 with a port, ::1 alone without one.
Password: the first line of --password-file (a file or a pipe), else $LARKSPAN_PASSWORD, else asked without
echo on a terminal.
Inventory: one device a line, HOST[:PORT] [LOGIN]; blank lines and lines starting with # are skipped.
Progress goes to standard error: live on a terminal, else one line per device every few seconds.
Exit codes: 0 every device ok, 1 a device failed, 2 usage or input error (nothing sent), 130 Ctrl+C.)";

const platform::Bilingual kQuotedHost{
    u"der Host enthält noch Anführungszeichen: bitte ohne Anführungszeichen schreiben",
    u"the host still holds quotes: write it without them"};

}  // namespace larkspan::cli
