// The device texts of the network protocol: login, mode and end replies, page headers and upload modes.
#include <array>

#include "larkspan/engine/wire_frames.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace larkspan;

// Checks the wire-text helpers against plain restatements of the same rules. The entry point hands
// the whole input to CheckReplies as one received message, then hands the same bytes to
// CheckFrames as a path. Both stop the run through FUZZ_CHECK at the first disagreement, and no
// state passes from one input to the next.
constexpr std::array<std::string_view, 8> kTexts = {
    kRequestAuth, kNotAuthorized, kAuthorizedPrefix, kWebLoad, kNetLoad, kWriteConf, kReadConf, kBlockEnd};

/// The zero-separated texts of a message, as the device puts them one after another.
bool HoldsPart(std::string_view bytes, std::string_view wanted)
{
    // For "a\0b" the parts tried are bytes 0 to 1 and then 2 to 3. Two zeros side by side give an
    // empty part between them, but a zero at the very end gives none behind it.
    size_t begin = 0;
    while (begin < bytes.size()) {
        const size_t zero = bytes.find('\0', begin);
        const size_t end = zero == std::string_view::npos ? bytes.size() : zero;
        if (bytes.substr(begin, end - begin) == wanted) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

void CheckReplies(std::string_view bytes)
{
    const char* data = bytes.data();
    const std::string_view text = messageText(data, bytes.size());
    // Together the three checks allow one result only: the bytes before the first zero, or the
    // whole message when it holds none.
    FUZZ_CHECK(bytes.substr(0, text.size()) == text);
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    FUZZ_CHECK(text.size() == bytes.size() || bytes[text.size()] == '\0');

    for (const std::string_view candidate : kTexts) {
        FUZZ_CHECK(readsExactly(data, bytes.size(), candidate) == (text == candidate));
        if (readsExactly(data, bytes.size(), candidate)) {
            FUZZ_CHECK(leadsWithText(data, bytes.size(), candidate));
        }
        if (leadsWithText(data, bytes.size(), candidate)) {
            // what arrived so far agrees with the text and its zero byte
            FUZZ_CHECK(candidate.starts_with(text) || text == candidate);
        }
    }
    FUZZ_CHECK(isUploadModeReply(data, bytes.size()) ==
               (text == kWebLoad || text == kNetLoad || text == kWriteConf));
    FUZZ_CHECK(holdsBlockEnd(data, bytes.size()) == HoldsPart(bytes, kBlockEnd));

    // The added zero closes whatever text the input left open, so the end mark stands as a part of
    // its own.
    std::string withEnd(bytes);
    withEnd += '\0';
    withEnd += kBlockEnd;
    FUZZ_CHECK(holdsBlockEnd(withEnd.data(), withEnd.size()));

    // Only a positive answer is checked. Input that ends with a zero has an empty tail and must
    // not be called incomplete.
    if (isIncompleteText(data, bytes.size(), {kRequestAuth, kBlockEnd})) {
        const size_t lastZero = bytes.rfind('\0');
        const std::string_view tail = lastZero == std::string_view::npos ? bytes : bytes.substr(lastZero + 1);
        FUZZ_CHECK(!tail.empty());
        FUZZ_CHECK((tail.size() < kRequestAuth.size() && kRequestAuth.starts_with(tail)) ||
                   (tail.size() < kBlockEnd.size() && kBlockEnd.starts_with(tail)));
    }
}

void CheckFrames(fuzz::Input& input, std::string_view path)
{
    const int msgLen = 33 + input.Byte() % 129;
    uint32_t page = 0;
    for (int i = 0; i < 4; ++i) {
        page = (page << 8) | input.Byte();
    }
    const PageHeader header = buildPageHeader(msgLen, page);
    // The number is padded to nine digits: 42 has two, so 9 - 2 = 7 zeros go before it.
    const std::string expected =
        "MESSAGE:LEN:" + std::to_string(msgLen) + " BLOCK#" +
        std::string(9 - std::min<size_t>(9, std::to_string(page % 1000000000U).size()), '0') +
        std::to_string(page % 1000000000U);
    FUZZ_CHECK(headerTexts(header) == expected);

    const std::optional<UploadMode> mode = chooseUploadMode(path);
    // The marks count anywhere in the path, not just at its end, and the order of the cases
    // decides when a path holds several.
    const auto has = [path](std::string_view part) { return path.find(part) != std::string_view::npos; };
    if (has("MPFSImg2") && has(".bin")) {
        FUZZ_CHECK(mode && mode->request == kWebLoad);
    } else if (has(".spic32")) {
        FUZZ_CHECK(mode && mode->request == kNetLoad);
    } else if (has(".qvconf")) {
        FUZZ_CHECK(mode && mode->request == kWriteConf && mode->fReadBlockSize == mode->blockSize + 2);
    } else {
        FUZZ_CHECK(!mode);
    }
    FUZZ_CHECK(configRecord(path) == std::string(path) + "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckReplies(bytes);
    fuzz::Input input(data, size);
    CheckFrames(input, input.Rest());
    return 0;
}
