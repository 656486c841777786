#include "corlette/cli/path_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace corlette::cli {

namespace {

bool Status(const std::string& path, struct stat& status)
{
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string AbsolutePath(const std::string& path)
{
    std::filesystem::path full(path);
    if (full.is_relative()) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        full = error ? std::filesystem::path("/") / full : current / full;
    }
    std::string cleaned = full.lexically_normal().string();
    const bool trailing = !path.empty() && path.back() == '/';
    // A path that names a folder through "." or ".." gets no separator of its own.
    if (!trailing && cleaned.size() > 1 && cleaned.back() == '/') {
        cleaned.pop_back();
    }
    return cleaned;
}

std::string FolderOf(const std::string& absolutePath)
{
    const std::size_t slash = absolutePath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return absolutePath.substr(0, slash);
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return Status(path, status);
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return Status(path, status) && S_ISDIR(status.st_mode);
}

bool ExistsButNotRegular(const std::string& path)
{
    struct stat status {};
    return Status(path, status) && !S_ISREG(status.st_mode);
}

bool FolderWritable(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace corlette::cli
