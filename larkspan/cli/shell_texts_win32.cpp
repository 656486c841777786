#include "larkspan/cli/shell_texts.h"

namespace larkspan::cli {

// cmd and PowerShell alike: double quotes group and are removed by both, cmd passes single quotes on as they
// are; %NAME% is cmd's variable, $env:NAME PowerShell's; ^ continues a line in cmd
const char* const kHelpFooter = R"(Examples:
  larkspan-cli upload firmware.spic32 --host 192.168.1.20
  larkspan-cli download backup.qvconf --host 192.168.1.20:9999 --login qv410
  larkspan-cli upload C:\Firmware\firmware.spic32 --host "[fd00::20]:9999" --password-file C:\Users\me\larkspan.txt
  larkspan-cli upload firmware.spic32 --hosts devices.txt --jobs 8 --report run.json
  larkspan-cli download "backup-{host}-{port}.qvconf" --hosts devices.txt
  set LARKSPAN_PASSWORD=secret                          (cmd; in PowerShell: $env:LARKSPAN_PASSWORD = 'secret')
  larkspan-cli upload firmware.spic32 --hosts devices.txt ^
               --report run.json                        (cmd continues a line with ^, PowerShell with `)

The kind of upload follows the file name: *.spic32 firmware, MPFSImg2*.bin web pages, *.qvconf configuration.
The device: --host or --hosts, else IP_ADDR of Larkspan.ini in the current folder; there is no built-in one.
Port and login default to Larkspan.ini (never written), else port 9999, login qv410.
HOST is a name, an IPv4 address or an IPv6 address: [::1]:9999 with a port, ::1 alone without one; in double
quotes, never single ones, where the shell must leave it alone ("[::1]:9999").
Password: the first line of --password-file, else %LARKSPAN_PASSWORD% ($env:LARKSPAN_PASSWORD in PowerShell),
else asked without echo in the console window.
Inventory: one device a line, HOST[:PORT] [LOGIN]; blank lines and lines starting with # are skipped.
Progress goes to standard error: live in a console window, else one line per device every few seconds.
Exit codes: 0 every device ok, 1 a device failed, 2 usage or input error (nothing sent), 130 Ctrl+C.)";

const platform::Bilingual kQuotedHost{
    u"der Host enthält noch Anführungszeichen (cmd reicht einfache unverändert weiter): bitte ohne oder in "
    u"doppelten Anführungszeichen schreiben (\"[fd00::20]:9999\")",
    u"the host still holds quotes (cmd passes single quotes on as they are): write it without them, or in "
    u"double quotes (\"[fd00::20]:9999\")"};

}  // namespace larkspan::cli
