#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan {

/// Where the page data begins behind the device's "USERMODE:ReadConf" reply: after its zero byte, or right
/// behind the text when the device joined the first page to it without one. Nothing when the bytes are no
/// such reply (another text, or the reply with a line end, which a device sends when it refuses).
std::optional<size_t> readConfReplyLength(const char* bytes, size_t count);

/// Cuts the stream of a configuration download into pages of the device's page size again: the device sends
/// one page per message, but the network may split or join them.
class PageCutter {
public:
    explicit PageCutter(size_t pageSize) : m_pageSize(pageSize) {}

    void append(std::string_view bytes) { m_pending.append(bytes); }
    /// The next whole page, once one has arrived.
    std::optional<std::string_view> nextPage();
    /// The bytes behind the last whole page: at the end of the download, the device's last, shorter page.
    std::string_view rest() const { return std::string_view(m_pending).substr(m_used); }

private:
    size_t m_pageSize;
    std::string m_pending;
    size_t m_used = 0;
};

}  // namespace larkspan
