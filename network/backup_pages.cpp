#include "network/backup_pages.h"

#include "network/wire_frames.h"

namespace larkspan {

std::optional<size_t> readConfReplyLength(const char* bytes, size_t count)
{
    const std::string_view received(bytes, count);
    if (received.substr(0, kReadConf.size()) != kReadConf) {
        return std::nullopt;
    }
    const std::string_view rest = received.substr(kReadConf.size());
    if (rest.empty()) {
        return kReadConf.size();
    }
    if (rest.front() == '\0') {
        return kReadConf.size() + 1;
    }
    if (rest == "\r\n" || rest == "\n" || rest == "\r") {
        return std::nullopt;
    }
    return kReadConf.size();
}

std::optional<std::string_view> PageCutter::nextPage()
{
    if (m_pending.size() - m_used < m_pageSize) {
        // drop what was handed out, so that the buffer holds at most one page and the next message
        m_pending.erase(0, m_used);
        m_used = 0;
        return std::nullopt;
    }
    const std::string_view page = std::string_view(m_pending).substr(m_used, m_pageSize);
    m_used += m_pageSize;
    return page;
}

}  // namespace larkspan
