// The texts a simulated bootloader sends: the PIC32 menu and the ZEZ "BOOT " line. Their layout follows what
// the program reads from them (marker texts at fixed distances), so every line has a fixed width.
#include "sim/bootloader/bootloader_device.h"

namespace sim::bootloader {

namespace {

std::string Pad(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

// "Key       : value           \r\n": a 10-character key, ": ", a 16-character value, CR LF (30 characters).
std::string Field(const std::string& key, const std::string& value)
{
    return Pad(key, 10) + ": " + Pad(value, 16) + "\r\n";
}

// A block of exactly `size` characters: the head lines, a blank padding line, then `last` at its very end.
std::string Block(const std::string& head, const std::string& last, size_t size)
{
    std::string block = head;
    if (block.size() + last.size() + 2 <= size) {
        block += std::string(size - block.size() - last.size() - 2, ' ') + "\r\n";
    } else if (block.size() + last.size() < size) {
        block += std::string(size - block.size() - last.size(), ' ');
    }
    return block + last;
}

}  // namespace

std::string BuildMenuReply(const DeviceSettings& s)
{
    // Bootloader part: "Bootloader:" CR LF puts "Hersteller:" 13 characters behind "Bootloader"; the 140
    // characters from position 12 on describe the bootloader, so this part is 152 characters long.
    std::string reply = s.menuPrefix;
    reply += Block("Bootloader:\r\n" + Field("Hersteller", s.producer) + Field("Hardware", s.hardware) +
                       Field("Version", s.bootloaderVersion) + Field("Datum", s.bootloaderDate),
                   "Puffer    : 2fach\r\n", 152);

    // Running firmware: a block of 152 characters from its marker on.
    reply += Block(
        "aktuelle Firmware:\r\n" + Field("Software", s.runningSoftware) + Field("Version", s.runningVersion),
        "Datum     : " + Pad(s.runningDate, 8) + " \r\n", 152);

    // Firmware in flash: its date line ends the block, so that the previous-update line starts 23 characters
    // after "Dat".
    if (s.flashHasFirmware) {
        reply += Block(
            "Firmware im Flash:\r\n" + Field("Software", s.flashSoftware) + Field("Version", s.flashVersion),
            "Datum     : " + Pad(s.flashDate, 8) + " \r\n", 152);
    } else {
        reply += "Firmware im Flash:\r\nKeine Firmware geladen.\r\n";
    }
    if (s.previousUpdateKnown) {
        if (s.previousUpdateError == 0) {
            reply += "Letztes Update erfolgreich\r\n";
        } else {
            reply += "Letztes Update fehlerhaft, Fehlercode: " + std::to_string(s.previousUpdateError % 10) +
                     "\r\n";
        }
    }
    return reply;
}

std::string BuildBootLine(const DeviceSettings& s)
{
    std::string header = (s.bootWithoutSpace ? "BOOT-" : "BOOT ") + Pad(s.zezHeader, 21);
    std::string line = s.bootLineLeadingCrLf ? "\r\n" : "";
    line += header + Pad(s.zezSoftware, 8) + Pad(s.zezVersion, 8) + Pad(s.zezDate, 8) + "\r\n";
    return line;
}

}  // namespace sim::bootloader
