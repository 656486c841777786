/*
 * Gives a test a scratch folder that lives as long as its TempFolder object, with helpers to
 * write, read and list files in it. Names go in and come out as UTF-8 strings: File turns a bare
 * name into a full path, and Write and Read reach the disk through File and PathOf. The folder's
 * path is the only state an object holds, set in the constructor and unchanged after that.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform_tests {

/// A UTF-8 path as std::filesystem takes it on every system.
inline std::filesystem::path PathOf(const std::string& utf8)
{
    // char8_t tells std::filesystem that the bytes are UTF-8; a plain char string would be read in
    // the system's narrow encoding on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

/// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // Shared by all instances in the process, so two folders made in the same clock tick still
        // get different names.
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = std::filesystem::temp_directory_path() /
                 ("qv-platform-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    /// `name` inside the folder as a UTF-8 path.
    std::string File(const std::string& name) const
    {
        const auto full = m_path / PathOf(name);
        const auto utf8 = full.u8string();
        return std::string(utf8.begin(), utf8.end());
    }

    /// The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            const auto utf8 = entry.path().filename().u8string();
            names.emplace_back(utf8.begin(), utf8.end());
        }
        // directory_iterator promises no order; sorting lets a test compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the file is written out
        // when Write returns.
        std::ofstream(PathOf(File(name)), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(PathOf(File(name)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

}  // namespace platform_tests
