#include "corlette/cli/shell_texts.h"

namespace corlette::cli {

// cmd continues a line with ^ (PowerShell with `); paths are Windows paths
const char* const kHelpFooter =
    "Examples:\n"
    "  corlette-cli ports\n"
    "  corlette-cli info --port COM5\n"
    "  corlette-cli load firmware.spic32 --port COM5 --verify\n"
    "  corlette-cli load qv380.sx --port COM6 --device \"QV380 MUX\"\n"
    "  corlette-cli readout C:\\Firmware\\flash.spic32 --port COM5\n"
    "  corlette-cli verify firmware.spic32 --port COM5\n"
    "  corlette-cli load firmware.spic32 --port COM5 --port COM6 --port COM7 --port COM8 ^\n"
    "               --watch --verify --report station.json\n"
    "\n"
    "Every command waits (--wait, 60 s) for a device to switch on in its bootloader.\n"
    "Results go to standard output, progress to standard error.\n"
    "Exit codes: 0 every device succeeded; 1 a device failed, none came or a port cannot be opened;\n"
    "2 usage or input error (nothing was sent); 130 interrupted by Ctrl+C, Ctrl+Break or closing the console\n"
    "window.\n";

const char* const kPortOptionHelp =
    "Serial port: the name the port list shows (COM5) or the adapter's USB serial number (usb-serial:A600XYZ, "
    "see ports); one that is not there ends the command at once, only "
    "--watch waits for it to appear";

}  // namespace corlette::cli
