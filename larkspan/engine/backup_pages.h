#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan {

/// True when `bytes` begin with the text "USERMODE:ReadConf": the device took the download request. What
/// follows the text belongs to the BackupStream.
bool startsWithReadConf(const char* bytes, size_t count);

/// The stream a device sends behind its "USERMODE:ReadConf" text: a zero byte or none, then its EEPROM pages
/// of `pageSize` bytes each, then it closes the connection. The network may split or join the reads
/// anywhere, and a page may begin with a zero byte itself, so where the first page begins is known only
/// from the length of the whole stream: whole pages, or one zero byte and whole pages. Anything else ended
/// in the middle of a page.
class BackupStream {
public:
    enum class End {
        Pages,    ///< one or more whole pages
        NoPage,   ///< nothing behind the reply (or only its zero byte)
        CutOff,   ///< the connection ended in the middle of a page
        Refused,  ///< the reply ended with a line end and nothing followed: the device refuses
    };

    explicit BackupStream(size_t pageSize) : m_pageSize(pageSize) {}

    void append(std::string_view bytes) { m_bytes.append(bytes); }
    /// Every byte behind the reply text so far.
    size_t size() const { return m_bytes.size(); }
    /// Whole pages so far, as far as they can be told before the end (for progress).
    size_t pagesSoFar() const;
    /// Grows whenever a page may have been completed, read either way; for the bound of the next page.
    size_t pageMarks() const;
    /// True while the stream holds nothing but (the start of) a line end, as a refusing device sends it.
    bool onlyLineEnd() const;

    /// Reads the stream once the device has closed the connection; with End::Pages, pages() holds them.
    End finish();
    const std::vector<std::string_view>& pages() const { return m_pages; }

private:
    size_t m_pageSize;
    std::string m_bytes;
    std::vector<std::string_view> m_pages;
};

}  // namespace larkspan
