#include "corlette/cli/path_checks.h"

#include <filesystem>
#include <system_error>

#include "platform/files/file_access.h"
#include "platform/files/path_text.h"

namespace corlette::cli {

namespace {

namespace fs = std::filesystem;

// '/' everywhere; Windows also takes '\'.
constexpr char kSeparators[] = {'/', static_cast<char>(fs::path::preferred_separator), '\0'};

bool IsSeparator(char c)
{
    return c == kSeparators[0] || c == kSeparators[1];
}

using platform::PathFromUtf8;
using platform::Utf8FromPath;

}  // namespace

std::string AbsolutePath(const std::string& path)
{
    fs::path full = PathFromUtf8(path);
    if (full.is_relative()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        full = error ? fs::path("/") / full : current / full;
    }
    std::string cleaned = Utf8FromPath(full.lexically_normal());
    const bool trailing = !path.empty() && IsSeparator(path.back());
    // A path that names a folder through "." or ".." gets no separator of its own.
    if (!trailing && cleaned.size() > 1 && IsSeparator(cleaned.back())) {
        cleaned.pop_back();
    }
    return cleaned;
}

std::string FolderOf(const std::string& absolutePath)
{
    const std::size_t slash = absolutePath.find_last_of(kSeparators);
    if (slash == std::string::npos) {
        return "/";
    }
    // a file in a root folder ("/", "C:\") lies in that root, separator included
    const std::string root = Utf8FromPath(PathFromUtf8(absolutePath).root_path());
    if (slash < root.size()) {
        return root.empty() ? "/" : root;
    }
    return absolutePath.substr(0, slash);
}

bool Exists(const std::string& path)
{
    return platform::KindOfPath(path) != platform::PathKind::Missing;
}

bool IsFolder(const std::string& path)
{
    return platform::KindOfPath(path) == platform::PathKind::Folder;
}

bool ExistsButNotRegular(const std::string& path)
{
    const platform::PathKind kind = platform::KindOfPath(path);
    return kind != platform::PathKind::Missing && kind != platform::PathKind::RegularFile;
}

bool FolderWritable(const std::string& folder)
{
    return platform::FolderTakesNewFile(folder) == platform::Access::Allowed;
}

}  // namespace corlette::cli
