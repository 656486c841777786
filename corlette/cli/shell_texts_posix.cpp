#include "corlette/cli/shell_texts.h"

namespace corlette::cli {

const char* const kHelpFooter =
    "Examples:\n"
    "  corlette-cli ports\n"
    "  corlette-cli info --port ttyUSB0\n"
    "  corlette-cli load firmware.spic32 --port ttyUSB0 --verify\n"
    "  corlette-cli load qv380.sx --port ttyUSB1 --device \"QV380 MUX\"\n"
    "  corlette-cli readout flash.spic32 --port ttyUSB0\n"
    "  corlette-cli verify firmware.spic32 --port ttyUSB0\n"
    "  corlette-cli load firmware.spic32 --port ttyUSB0 --port ttyUSB1 --port ttyUSB2 --port ttyUSB3 \\\n"
    "               --watch --verify --report station.json\n"
    "\n"
    "Every command waits (--wait, 60 s) for a device to switch on in its bootloader.\n"
    "Results go to standard output, progress to standard error.\n"
    "Exit codes: 0 every device succeeded; 1 a device failed, none came or a port cannot be opened;\n"
    "2 usage or input error (nothing was sent); 130 interrupted by Ctrl+C or SIGTERM.\n";

const char* const kPortOptionHelp =
    "Serial port: a device path (/dev/ttyUSB0, /dev/serial/by-id/...), the name the port list shows (ttyUSB0) or "
    "the adapter's USB serial number (usb-serial:A600XYZ, see ports); one that is not there "
    "ends the command at once, only --watch waits for it to appear";

}  // namespace corlette::cli
