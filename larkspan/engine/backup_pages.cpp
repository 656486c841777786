/*
 * Splits a received backup into pages of m_pageSize bytes, which must not be zero, and tells a
 * refusal, an empty reply and a cut-off one apart.
 */
#include "larkspan/engine/backup_pages.h"

#include "larkspan/engine/wire_frames.h"

namespace larkspan {

bool startsWithReadConf(const char* bytes, size_t count)
{
    return std::string_view(bytes, count).substr(0, kReadConf.size()) == kReadConf;
}

size_t BackupStream::pagesSoFar() const
{
    const size_t zero = !m_bytes.empty() && m_bytes.front() == '\0' ? 1 : 0;
    return (m_bytes.size() - zero) / m_pageSize;
}

size_t BackupStream::pageMarks() const
{
    // A page counts once when full and again when a byte follows it: with 4-byte pages, 4 bytes
    // give 1, 5 give 2 and 8 give 3.
    return m_bytes.size() / m_pageSize + (m_bytes.empty() ? 0 : (m_bytes.size() - 1) / m_pageSize);
}

bool BackupStream::onlyLineEnd() const
{
    return m_bytes == "\r" || m_bytes == "\n" || m_bytes == "\r\n";
}

BackupStream::End BackupStream::finish()
{
    m_pages.clear();
    if (onlyLineEnd()) {
        return End::Refused;
    }
    // the reply's own zero byte, when the length says that one byte stands before whole pages
    const size_t begin =
        m_pageSize > 1 && m_bytes.size() % m_pageSize == 1 && m_bytes.front() == '\0' ? 1 : 0;
    // With 4-byte pages, 9 bytes starting with zero give two pages, but a lone zero byte gives
    // none.
    if (m_bytes.size() == begin) {
        return End::NoPage;
    }
    if ((m_bytes.size() - begin) % m_pageSize != 0) {
        return End::CutOff;
    }
    for (size_t at = begin; at < m_bytes.size(); at += m_pageSize) {
        m_pages.push_back(std::string_view(m_bytes).substr(at, m_pageSize));
    }
    return End::Pages;
}

}  // namespace larkspan
