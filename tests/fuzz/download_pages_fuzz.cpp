// The download's reading of the device's stream: where the pages begin behind the "USERMODE:ReadConf" reply,
// and the cutting of the stream into whole pages however the network splits or joins its messages.
#include <vector>

#include "network/backup_pages.h"
#include "network/wire_frames.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace larkspan;

void CheckReply(std::string_view bytes)
{
    const std::optional<size_t> begin = readConfReplyLength(bytes.data(), bytes.size());
    if (begin) {
        FUZZ_CHECK(bytes.starts_with(kReadConf));
        FUZZ_CHECK(*begin <= bytes.size());
        FUZZ_CHECK(*begin == kReadConf.size() ||
                   (*begin == kReadConf.size() + 1 && bytes[kReadConf.size()] == '\0'));
    } else {
        FUZZ_CHECK(!bytes.starts_with(std::string(kReadConf) + '\0'));
    }
}

void CheckCutting(fuzz::Input& input)
{
    const size_t pageSize = 1 + input.Byte() % 160;
    PageCutter cutter(pageSize);
    std::string stream;
    std::string cut;
    // each piece is one message as the network delivers it
    for (int messages = 0; messages < 64; ++messages) {
        const size_t length = input.Byte();
        std::string message;
        for (size_t i = 0; i < length; ++i) {
            message += static_cast<char>(input.Byte());
        }
        if (message.empty() && length == 0) {
            break;
        }
        stream += message;
        cutter.append(message);
        while (const std::optional<std::string_view> page = cutter.nextPage()) {
            FUZZ_CHECK(page->size() == pageSize);
            cut += *page;
        }
        FUZZ_CHECK(cutter.rest().size() < pageSize);
    }
    // whole pages, then the rest: every byte once, in order
    FUZZ_CHECK(cut.size() % pageSize == 0);
    FUZZ_CHECK(cut + std::string(cutter.rest()) == stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckReply(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Input input(data, size);
    CheckCutting(input);
    return 0;
}
