/*
 * Reads at most the first maxBytes bytes of a file and reports its full size beside them, through
 * a ReadableFile that lives only for the call.
 */
#include <algorithm>

#include "platform/files/readable_file.h"

namespace platform {

FileStart ReadFileStart(const std::string& path, std::size_t maxBytes)
{
    FileStart start;
    ReadableFile file;
    start.error = file.Open(path);
    if (start.error != FileError::None) {
        return start;
    }
    start.size = file.Size();
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(start.size, static_cast<std::int64_t>(maxBytes)));
    start.bytes.resize(wanted);
    // An empty file or a limit of zero succeeds with no bytes.
    if (wanted > 0 && !file.ReadAt(0, start.bytes.data(), wanted)) {
        start.bytes.clear();
        start.error = FileError::ReadFailed;
    }
    return start;
}

}  // namespace platform
