// The download's reading of the device's stream, the whole exchange: the "USERMODE:ReadConf" reply with its
// zero byte, without it or with a line end, then whole 128-byte pages (some beginning with zero bytes), cut
// into reads anywhere and joined in any way, sometimes ended in the middle of a page. A whole exchange must
// give the device's pages byte for byte; a stream that cannot be one must be told as cut off.
#include <vector>

#include "larkspan/engine/backup_pages.h"
#include "larkspan/engine/wire_frames.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace larkspan;

constexpr size_t kPageSize = 128;

enum class Reply { WithZero, WithoutZero, LineEnd };

/// True when `stream` (the bytes behind the reply text) can be read as one whole exchange.
bool couldBeWhole(std::string_view stream)
{
    return stream.size() % kPageSize == 0 || (stream.size() % kPageSize == 1 && stream.front() == '\0') ||
           stream == "\r" || stream == "\n" || stream == "\r\n";
}

void CheckExchange(fuzz::Input& input)
{
    const uint8_t shape = input.Byte();
    const Reply reply = static_cast<Reply>(shape % 3);
    const size_t pageCount = reply == Reply::LineEnd ? 0 : (shape / 3) % 9;
    std::vector<std::string> pages;
    for (size_t p = 0; p < pageCount; ++p) {
        std::string page(kPageSize, '\0');
        const bool leadingZero = input.Flag();
        for (size_t i = 0; i < kPageSize; ++i) {
            page[i] = static_cast<char>(input.Byte());
        }
        if (leadingZero) {
            page[0] = '\0';
        }
        pages.push_back(std::move(page));
    }
    std::string wire(kReadConf);
    if (reply == Reply::WithZero) {
        wire += '\0';
    } else if (reply == Reply::LineEnd) {
        wire += "\r\n";
    }
    for (const std::string& page : pages) {
        wire += page;
    }
    // sometimes the connection ends early, anywhere behind the reply text
    const bool cut = input.Flag() && wire.size() > kReadConf.size();
    if (cut) {
        wire.resize(kReadConf.size() + input.Byte() * 7 % (wire.size() - kReadConf.size()));
    }

    // The first read holds at least the whole reply text: the session waits for the rest of a split text.
    size_t at = std::max<size_t>(kReadConf.size(), 1 + input.Byte());
    at = std::min(at, wire.size());
    FUZZ_CHECK(startsWithReadConf(wire.data(), at));
    BackupStream stream(kPageSize);
    stream.append(std::string_view(wire).substr(kReadConf.size(), at - kReadConf.size()));
    size_t lastProgress = stream.pagesSoFar();
    while (at < wire.size()) {
        const size_t length = std::min<size_t>(1 + input.Byte(), wire.size() - at);
        stream.append(std::string_view(wire).substr(at, length));
        at += length;
        // progress never runs ahead of the pages that have come whole, and never goes back
        const size_t received = at - kReadConf.size();
        const size_t whole =
            reply == Reply::WithZero && received > 0 ? (received - 1) / kPageSize : received / kPageSize;
        FUZZ_CHECK(stream.pagesSoFar() <= whole);
        FUZZ_CHECK(stream.pagesSoFar() >= lastProgress);
        lastProgress = stream.pagesSoFar();
    }
    FUZZ_CHECK(stream.size() == wire.size() - kReadConf.size());

    const std::string_view behindText = std::string_view(wire).substr(kReadConf.size());
    const BackupStream::End end = stream.finish();
    if (end == BackupStream::End::CutOff) {
        FUZZ_CHECK(!couldBeWhole(behindText));
        FUZZ_CHECK(stream.pages().empty());
        return;
    }
    // whatever is not cut off must be readable as a whole exchange
    FUZZ_CHECK(couldBeWhole(behindText));
    if (end == BackupStream::End::Pages) {
        std::string file;
        for (const std::string_view page : stream.pages()) {
            FUZZ_CHECK(page.size() == kPageSize);
            file += configRecord(page);
        }
        FUZZ_CHECK(stream.pagesSoFar() <= stream.pages().size());
        if (!cut) {
            std::string expected;
            for (const std::string& page : pages) {
                expected += configRecord(page);
            }
            FUZZ_CHECK(file == expected);
        }
        return;
    }
    FUZZ_CHECK(stream.pages().empty());
    if (!cut) {
        FUZZ_CHECK(pages.empty());
        FUZZ_CHECK((end == BackupStream::End::Refused) == (reply == Reply::LineEnd));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    CheckExchange(input);
    return 0;
}
