// Who holds a serial device open, from /proc/PID/fd. A lock or TIOCEXCL only keeps out programs that care;
// a terminal program or a script may hold the line without either, and writing into its session would
// corrupt both sides' traffic.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/serial/port_holders.h"

namespace platform {

namespace {

// Unix98 pseudo-terminal slaves: majors 136 to 143, 256 minors each.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// The index of a pseudo-terminal slave (N of /dev/pts/N), or none for any other device.
std::optional<unsigned> PtyIndex(dev_t device)
{
    const unsigned majorNumber = major(device);
    if (majorNumber < kPtySlaveMajorFirst || majorNumber > kPtySlaveMajorLast) {
        return std::nullopt;
    }
    return (majorNumber - kPtySlaveMajorFirst) * 256 + minor(device);
}

// A terminal device: a pseudo-terminal slave (which has no entry in sysfs) or a device of the tty class.
bool IsTerminalDevice(dev_t device)
{
    if (PtyIndex(device)) {
        return true;
    }
    const std::string subsystem =
        "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/subsystem";
    char target[256];
    const ssize_t length = ::readlink(subsystem.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    const char* name = std::strrchr(target, '/');
    return name != nullptr && std::strcmp(name, "/tty") == 0;
}

bool IsNumber(const char* name)
{
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// The "tty-index" a pseudo-terminal master's fdinfo names, or none.
std::optional<unsigned> MasterTtyIndex(const std::string& fdinfoPath)
{
    std::ifstream in(fdinfoPath);
    std::string line;
    static const std::string kKey = "tty-index:";
    while (std::getline(in, line)) {
        if (line.rfind(kKey, 0) == 0) {
            return static_cast<unsigned>(std::strtoul(line.c_str() + kKey.size(), nullptr, 10));
        }
    }
    return std::nullopt;
}

class DirHandle {
public:
    explicit DirHandle(const std::string& path) : m_dir(::opendir(path.c_str())) {}
    ~DirHandle()
    {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* Get() const { return m_dir; }

private:
    DIR* m_dir;
};

struct ProcessView {
    bool holdsDevice = false;
    bool holdsMatchingMaster = false;
};

ProcessView LookAtProcess(const std::string& pid, dev_t device, std::optional<unsigned> ptyIndex)
{
    ProcessView view;
    const std::string fdDir = "/proc/" + pid + "/fd/";
    DirHandle dir(fdDir);
    if (dir.Get() == nullptr) {
        return view;  // gone meanwhile, or not ours to see
    }
    char target[256];
    while (const dirent* entry = ::readdir(dir.Get())) {
        if (!IsNumber(entry->d_name)) {
            continue;
        }
        const std::string link = fdDir + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        // Sockets, pipes and ordinary files are never the device: only names under /dev need a look.
        if (length <= 0 || std::strncmp(target, "/dev/", 5) != 0) {
            continue;
        }
        target[length] = '\0';
        if (ptyIndex && std::strcmp(std::strrchr(target, '/'), "/ptmx") == 0) {
            const auto index = MasterTtyIndex("/proc/" + pid + "/fdinfo/" + entry->d_name);
            view.holdsMatchingMaster = view.holdsMatchingMaster || index == ptyIndex;
            continue;
        }
        struct stat st {};
        if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            view.holdsDevice = true;
        }
    }
    return view;
}

}  // namespace

bool HeldOpenByAnotherProgram(const std::string& path)
{
    struct stat st {};
    // Other devices (/dev/null, say) are shared by design; opening them tells what they are.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || !IsTerminalDevice(st.st_rdev)) {
        return false;
    }
    const dev_t device = st.st_rdev;
    const std::optional<unsigned> ptyIndex = PtyIndex(device);
    const std::string self = std::to_string(::getpid());

    DirHandle proc("/proc");
    if (proc.Get() == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(proc.Get())) {
        if (!IsNumber(entry->d_name) || self == entry->d_name) {
            continue;
        }
        const ProcessView view = LookAtProcess(entry->d_name, device, ptyIndex);
        if (view.holdsDevice && !view.holdsMatchingMaster) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
