// Transfer commands of the simulated bootloaders: load (PIC32 blocks or ZEZ chunks), prog, make, read,
// verify.
//
// Fault modes (DeviceSettings::options):
//   "load.silent"       "1": no answer to "\rSload\r" (and nothing is taken as data)
//   "load.drop_acks"    N: the first N accepted blocks get no '.'
//   "load.late_last_ack_ms" N: each '.' waits for the next block, the last block's comes N ms after it
//   "make.delay_ms"     N: "Make beendet" follows N ms after "\rSmake\r" (default 250)
//   "make.never_ready"  "1": "Make beendet" never comes
//   "read.break_after"  N: the flash stream stops after N bytes
//   "read.endless"      "1": after the flash the stream goes on without end
//   "read.empty"        "1": nothing follows "\rSread\r", whatever the flash holds
//   "read.drip_ms"      N: the flash, then filler, one byte every N ms without end (each within the program's
//                       400 ms read)
//   "verify.silent"     "1": no answer to "\rSverify\r"
//   "verify.no_result"  "1": no answer after the verify's blocks
//   "verify.hold_ms"    N: the answer after the verify's blocks follows N ms later, a space every 5 ms
//                       meanwhile (the program reads on while bytes come, up to its bound)
//   "prog.busy_ms"      N: the device copies its flash into the chip for N ms (default 500), reading nothing
//   "prog.error_code"   N: the copy fails; the menus that follow report "Fehlercode: N" (else "erfolgreich")
//   "prog.vanish"       "1": the board goes away during the copy (switched off: no menu answers it)
// A differing flash for the verify is simply another flash image (BootloaderDevice::WithFlash).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/bootloader/bootloader_device.h"
#include "sim/bootloader/transfer_line.h"

namespace sim::bootloader {
namespace {

using namespace std::chrono_literals;

constexpr size_t kBlockSize = 512;
// The program sends its first data unit 200 ms after the command and a read until quiet.
constexpr auto kFirstData = 1000ms;
// A PIC32 image ends when the program has sent nothing for this long: long enough for a writer that a busy
// machine holds up. The copy command, which the program sends at least 50 ms + 13 x 40 ms after the last
// block, may come before that; it goes back to the command parser.
constexpr auto kEndOfBlocks = 1000ms;
// A ZEZ chunk is complete at 512 bytes or when nothing follows at once. Chunks follow each other a chunk's
// line time plus a quiet read (40 ms) apart; the load ends after a longer pause, early enough for the
// program, which reads the report 200 ms after the quiet read that follows its last chunk.
constexpr auto kEndOfChunk = 5ms;
constexpr auto kEndOfChunks = 250ms;
// The verify's answer follows this long after the last block (the program reads it 500 ms after its last
// block).
constexpr auto kEndOfVerifyBlocks = 200ms;

long Option(const DeviceSettings& settings, const std::string& name, long fallback)
{
    const auto it = settings.options.find(name);
    if (it == settings.options.end() || it->second.empty()) {
        return fallback;
    }
    return std::strtol(it->second.c_str(), nullptr, 10);
}

bool Flag(const DeviceSettings& settings, const std::string& name)
{
    return Option(settings, name, 0) != 0;
}

void LoadBlocks(CommandContext& context, LineSender& out)
{
    const DeviceSettings settings = context.Settings();
    long acksToDrop = Option(settings, "load.drop_acks", 0);
    const long lateLastAckMs = Option(settings, "load.late_last_ack_ms", -1);
    bool ackHeld = false;
    std::vector<uint8_t> image;
    {
        LineReceiver in(context);
        for (bool first = true;; first = false) {
            std::vector<uint8_t> block;
            if (ackHeld) {
                // The previous block's '.': as the next block begins, or late after the last one.
                block = in.Receive(kBlockSize, std::chrono::milliseconds(lateLastAckMs));
                out.Send(".");
                ackHeld = false;
            }
            const std::vector<uint8_t> more =
                in.ReceiveExactly(kBlockSize - block.size(), first ? kFirstData : kEndOfBlocks);
            block.insert(block.end(), more.begin(), more.end());
            if (block.size() < kBlockSize) {
                context.Unread(block);  // no block: what came after the image (the copy command)
                break;
            }
            image.insert(image.end(), block.begin(), block.end());
            if (acksToDrop > 0) {
                --acksToDrop;
            } else if (lateLastAckMs >= 0) {
                ackHeld = true;
            } else {
                out.Send(".");
            }
        }
    }
    context.WithFlash([&image](std::vector<uint8_t>& flash) { flash = image; });
}

void LoadChunks(CommandContext& context, LineSender& out)
{
    std::vector<uint8_t> file;
    size_t chunks = 0;
    LineReceiver in(context);
    for (;;) {
        // The report follows the pause after the last chunk; before the first one the device waits for the
        // program.
        context.AnswersSilence(chunks > 0);
        std::vector<uint8_t> chunk = in.Receive(kBlockSize, chunks == 0 ? kFirstData : kEndOfChunks);
        context.AnswersSilence(true);
        if (chunk.empty()) {
            break;
        }
        while (chunk.size() < kBlockSize) {
            const std::vector<uint8_t> more = in.Receive(kBlockSize - chunk.size(), kEndOfChunk);
            if (more.empty()) {
                break;
            }
            chunk.insert(chunk.end(), more.begin(), more.end());
        }
        file.insert(file.end(), chunk.begin(), chunk.end());
        ++chunks;
        out.Send("*");
    }
    context.WithFlash([&file](std::vector<uint8_t>& flash) { flash = file; });
    out.Send("\r\nLoad beendet: " + std::to_string(chunks) + " Pakete, 0 Fehler aufgetreten\r\n");
}

void HandleLoad(CommandContext& context)
{
    const DeviceSettings settings = context.Settings();
    if (Flag(settings, "load.silent")) {
        return;
    }
    LineSender out(context);
    out.Send("\r\nLoad gestartet\r\n");
    if (settings.kind == DeviceKind::Pic32) {
        LoadBlocks(context, out);
    } else {
        LoadChunks(context, out);
    }
}

void HandleProg(CommandContext& context)
{
    // Copies the flash into the chip; the bootloader listens again when done, and its menu reports how the
    // update went.
    const DeviceSettings settings = context.Settings();
    if (!context.Sleep(std::chrono::milliseconds(Option(settings, "prog.busy_ms", 500)))) {
        return;
    }
    if (Flag(settings, "prog.vanish")) {
        context.PowerOff();
        return;
    }
    const int errorCode = static_cast<int>(Option(settings, "prog.error_code", 0));
    context.UpdateSettings([errorCode](DeviceSettings& s) { s.previousUpdateError = errorCode; });
}

void HandleMake(CommandContext& context)
{
    const DeviceSettings settings = context.Settings();
    if (Flag(settings, "make.never_ready")) {
        return;
    }
    if (context.Sleep(std::chrono::milliseconds(Option(settings, "make.delay_ms", 250)))) {
        LineSender(context).Send("\r\nMake beendet\r\n");
    }
}

void HandleRead(CommandContext& context)
{
    std::vector<uint8_t> flash;
    context.WithFlash([&flash](std::vector<uint8_t>& f) { flash = f; });
    const long breakAfter = Option(context.Settings(), "read.break_after", -1);
    if (breakAfter >= 0 && static_cast<size_t>(breakAfter) < flash.size()) {
        flash.resize(static_cast<size_t>(breakAfter));
    }
    if (Flag(context.Settings(), "read.empty")) {
        return;
    }
    LineSender out(context);
    if (const long dripMs = Option(context.Settings(), "read.drip_ms", -1); dripMs >= 0) {
        for (size_t offset = 0; !context.Stopping(); ++offset) {
            const uint8_t byte = offset < flash.size() ? flash[offset] : 0xFF;
            if (!out.Send(std::vector<uint8_t>{byte}) || !context.Sleep(std::chrono::milliseconds(dripMs))) {
                return;
            }
        }
        return;
    }
    out.Send(flash);
    if (Flag(context.Settings(), "read.endless")) {
        const std::vector<uint8_t> filler(kBlockSize, 0xFF);
        while (!context.Stopping() && out.Send(filler)) {
        }
        return;
    }
    // Then silence: the program's read gives up after 400 ms without a byte.
}

void HandleVerify(CommandContext& context)
{
    const DeviceSettings settings = context.Settings();
    if (Flag(settings, "verify.silent")) {
        return;
    }
    LineSender out(context);
    out.Send("\r\nVerify gestartet\r\n");
    std::vector<uint8_t> flash;
    context.WithFlash([&flash](std::vector<uint8_t>& f) { flash = f; });
    std::string verdict;
    size_t offset = 0;
    {
        LineReceiver in(context);
        for (bool first = true;; first = false) {
            context.AnswersSilence(!first);  // the verdict follows the pause after the last block
            const std::vector<uint8_t> block =
                in.ReceiveExactly(kBlockSize, first ? kFirstData : kEndOfVerifyBlocks);
            if (block.size() < kBlockSize) {
                break;
            }
            const bool same =
                offset + kBlockSize <= flash.size() &&
                std::equal(block.begin(), block.end(), flash.begin() + static_cast<std::ptrdiff_t>(offset));
            verdict += same ? '.' : '?';
            offset += kBlockSize;
        }
    }
    const auto holdEnd =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Option(settings, "verify.hold_ms", 0));
    while (std::chrono::steady_clock::now() < holdEnd) {
        if (!out.Send(" ") || !context.Sleep(5ms)) {
            return;
        }
    }
    if (!Flag(settings, "verify.no_result")) {
        out.Send(verdict + "\r\nVerify beendet\r\n");
    }
}

const CommandRegistration kLoad{"load", &HandleLoad};
const CommandRegistration kProg{"prog", &HandleProg};
const CommandRegistration kMake{"make", &HandleMake};
const CommandRegistration kRead{"read", &HandleRead};
const CommandRegistration kVerify{"verify", &HandleVerify};

}  // namespace
}  // namespace sim::bootloader
