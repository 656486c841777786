/*
 * Builds the fixed-layout messages sent to the device and tests the bytes it sends back. Outgoing
 * frames start as zeros and get their texts copied to fixed offsets, so the gaps serve as
 * terminators. Incoming bytes are read as texts separated by zeros, with messageText doing the
 * cutting for most tests. The functions keep no state; the string views they return point into the
 * caller's bytes or into constants.
 */
#include "larkspan/engine/wire_frames.h"

#include <cstdio>
#include <cstring>

namespace larkspan {

namespace {

// Copies without a terminating zero and without a bounds check: `at` plus the text's length must
// not exceed N.
template <size_t N>
void putText(std::array<char, N>& out, size_t at, std::string_view text)
{
    std::memcpy(out.data() + at, text.data(), text.size());
}

}  // namespace

PageHeader buildPageHeader(int msgLen, uint32_t pageNumber)
{
    // The braces fill the header with zeros; bytes 15 and 31 are never written below and end the
    // two texts.
    PageHeader header{};
    putText(header, 0, "MESSAGE:LEN:");
    char digits[16] = {};
    // msgLen is 33 to 161 for every page; the field holds three digits and its zero
    std::snprintf(digits, sizeof digits, "%d", msgLen);
    putText(header, 12, std::string_view(digits, std::min<size_t>(std::strlen(digits), 3)));
    putText(header, 16, "BLOCK#");
    // The remainder keeps the number at nine digits: page 7 gives "000000007", and 1000000000
    // starts again at zero.
    std::snprintf(digits, sizeof digits, "%09u", static_cast<unsigned>(pageNumber % 1000000000U));
    putText(header, 22, std::string_view(digits, 9));
    return header;
}

EndBlock buildEndBlock()
{
    EndBlock block{};
    putText(block, 0, "MESSAGE:LEN:026");
    putText(block, 16, kBlockEnd);
    return block;
}

std::string headerTexts(const PageHeader& header)
{
    return std::string(messageText(header.data(), 16)) + " " +
           std::string(messageText(header.data() + 16, 16));
}

std::optional<UploadMode> chooseUploadMode(std::string_view path)
{
    // Searches the whole path, so a folder name can decide the mode as well as the file name.
    const auto has = [path](std::string_view part) { return path.find(part) != std::string_view::npos; };
    if (has("MPFSImg2") && has(".bin")) {
        return UploadMode{kWebLoad, 128, 128};
    }
    if (has(".spic32")) {
        return UploadMode{kNetLoad, 128, 128};
    }
    if (has(".qvconf")) {
        // The step of 130 is 128 data bytes plus the CR LF that configRecord puts after a page, so
        // the line end is not sent.
        return UploadMode{kWriteConf, 128, 130};
    }
    return std::nullopt;
}

ConfirmCounts confirmationCounts(std::string_view path, long long size)
{
    if (path.find(".qvconf") != std::string_view::npos) {
        return {31, 64};
    }
    // 1300 bytes give 2 whole pages and a rest of 276.
    return {size / 512, size % 512};
}

// The view points into `bytes` and is valid only as long as that buffer is unchanged. With a count
// of 0 it is empty.
std::string_view messageText(const char* bytes, size_t count)
{
    const void* zero = std::memchr(bytes, 0, count);
    return std::string_view(
        bytes, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : count);
}

bool leadsWithText(const char* bytes, size_t count, std::string_view text)
{
    // Without this test an empty message would match any text, as the loop would compare nothing.
    if (count == 0) {
        return false;
    }
    // The extra one stands for the terminating zero, so a longer word with the same beginning
    // fails, while bytes after the zero are not looked at.
    const size_t compared = std::min(count, text.size() + 1);
    for (size_t i = 0; i < compared; ++i) {
        const char expected = i < text.size() ? text[i] : '\0';
        if (bytes[i] != expected) {
            return false;
        }
    }
    return true;
}

bool readsExactly(const char* bytes, size_t count, std::string_view text)
{
    return messageText(bytes, count) == text;
}

bool isUploadModeReply(const char* bytes, size_t count)
{
    const std::string_view reply = messageText(bytes, count);
    return reply == kWebLoad || reply == kNetLoad || reply == kWriteConf;
}

// Steps from text to text: in "OK", zero, "BLOCK#END" the first part has 2 bytes, so the next
// starts at 3 and matches.
bool holdsBlockEnd(const char* bytes, size_t count)
{
    size_t begin = 0;
    while (begin < count) {
        const std::string_view part = messageText(bytes + begin, count - begin);
        if (part == kBlockEnd) {
            return true;
        }
        // Adding one passes the zero and also moves on over an empty text, so the loop ends even
        // on a run of zeros.
        begin += part.size() + 1;
    }
    return false;
}

bool isIncompleteText(const char* bytes, size_t count, std::initializer_list<std::string_view> candidates)
{
    // A final zero means the last text is complete.
    if (count == 0 || bytes[count - 1] == '\0') {
        return false;
    }
    const void* lastZero = nullptr;
    for (size_t i = count; i > 0; --i) {
        if (bytes[i - 1] == '\0') {
            lastZero = bytes + i - 1;
            break;
        }
    }
    const char* tail = lastZero != nullptr ? static_cast<const char*>(lastZero) + 1 : bytes;
    const std::string_view part(tail, static_cast<size_t>(bytes + count - tail));
    for (std::string_view candidate : candidates) {
        // The strict length test leaves out a text that is already whole: "BLOCK" counts as a part
        // of "BLOCK#END", "BLOCK#END" does not.
        if (part.size() < candidate.size() && candidate.substr(0, part.size()) == part) {
            return true;
        }
    }
    return false;
}

std::string configRecord(std::string_view page)
{
    std::string record(page);
    record += "\r\n";
    return record;
}

}  // namespace larkspan
