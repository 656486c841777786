#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan {

inline constexpr size_t kPageHeaderSize = 32;
inline constexpr size_t kEndBlockSize = 4096;
inline constexpr size_t kRxBufSize = 4096;
inline constexpr size_t kTxBufSize = 4096;

inline constexpr std::string_view kRequestAuth = "REQUEST_AUTH: username/password";
inline constexpr std::string_view kNotAuthorized = "NOT AUTHORIZED: wrong username/password";
inline constexpr std::string_view kAuthorizedPrefix = "AUTHORIZED: ";
inline constexpr std::string_view kWebLoad = "USERMODE:WebLoad";
inline constexpr std::string_view kNetLoad = "USERMODE:NetLoad";
inline constexpr std::string_view kWriteConf = "USERMODE:WriteConf";
inline constexpr std::string_view kReadConf = "USERMODE:ReadConf";
inline constexpr std::string_view kBlockEnd = "BLOCK#END";

using PageHeader = std::array<char, kPageHeaderSize>;
using EndBlock = std::array<char, kEndBlockSize>;

/// "MESSAGE:LEN:" with msgLen in decimal and zero bytes up to byte 16, then "BLOCK#", nine digits and a zero.
PageHeader buildPageHeader(int msgLen, uint32_t pageNumber);

/// "MESSAGE:LEN:026", zero, "BLOCK#END", zero, then zero bytes up to 4096.
EndBlock buildEndBlock();

/// The two texts of a header: bytes 0 to 15 and 16 to 31, each up to its first zero byte.
std::string headerTexts(const PageHeader& header);

/// Paging of one upload, chosen from the file's path.
struct UploadMode {
    std::string_view request;  ///< mode request sent to the device
    int blockSize;             ///< data bytes in a full page
    int fReadBlockSize;        ///< file position step per page
};

/// The first test that holds decides: "MPFSImg2" with ".bin", then ".spic32", then ".qvconf" (case-sensitive,
/// anywhere in the path). Nothing for any other file.
std::optional<UploadMode> chooseUploadMode(std::string_view path);

/// Counts shown in the upload confirmation: whole 512-byte pages and the rest, or 31 and 64 for a
/// configuration backup whatever its size.
struct ConfirmCounts {
    long long pages;
    long long rest;
};
ConfirmCounts confirmationCounts(std::string_view path, long long size);

/// The received bytes read as a text: up to the first zero byte or the end.
std::string_view messageText(const char* bytes, size_t count);

/// True when the first min(count, text.size() + 1) received bytes equal the leading bytes of `text` followed
/// by a zero byte (a text alone, or with its terminating zero, or a leading part of it).
bool leadsWithText(const char* bytes, size_t count, std::string_view text);

/// True when the received bytes read exactly `text` (optionally followed by a zero byte and anything).
bool readsExactly(const char* bytes, size_t count, std::string_view text);

/// True when the reply to a mode request of an upload is one of the three upload mode texts.
bool isUploadModeReply(const char* bytes, size_t count);

/// True when the bytes hold "BLOCK#END" as one of their zero-separated texts (the device may put a status
/// text before it in the same message).
bool holdsBlockEnd(const char* bytes, size_t count);

/// True when the text after the last zero byte is a non-empty, proper leading part of one of `candidates`:
/// the rest of that message is still under way.
bool isIncompleteText(const char* bytes, size_t count, std::initializer_list<std::string_view> candidates);

/// One record of a configuration backup file: the page's bytes and CR LF.
std::string configRecord(std::string_view page);

}  // namespace larkspan
