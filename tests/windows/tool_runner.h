#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tool_tests {

/// How a command-line tool under test is started: the Linux program itself, or the Windows program under
/// Wine in a given prefix. Paths and serial port names are translated to what the program understands.
class ToolRunner {
public:
    enum class Kind { Native, Wine };

    /// From the environment: QV_TOOL_RUNNER (native or wine), QV_LARKSPAN_CLI, QV_CORLETTE_CLI and, for
    /// Wine, WINEPREFIX. Empty when something is missing; `problem` says what.
    static std::optional<ToolRunner> FromEnvironment(std::string& problem);
    /// Windows programs under Wine in `prefix`, without the command-line tools.
    static ToolRunner ForWine(const std::filesystem::path& prefix);

    Kind GetKind() const { return m_kind; }
    const std::string& LarkspanCli() const { return m_larkspanCli; }
    const std::string& CorletteCli() const { return m_corletteCli; }
    const std::filesystem::path& WinePrefix() const { return m_winePrefix; }

    /// The command line that starts `program` with `arguments`.
    std::vector<std::string> Command(const std::string& program, const std::vector<std::string>& arguments) const;
    /// `path` as the program sees it (under Wine on drive Z:, which is the Linux root).
    std::string ProgramPath(const std::filesystem::path& path) const;
    /// Variables every run gets: English messages, and for Wine a quiet one without a display.
    std::map<std::string, std::optional<std::string>> BaseEnvironment() const;

private:
    Kind m_kind = Kind::Native;
    std::string m_larkspanCli;
    std::string m_corletteCli;
    std::filesystem::path m_winePrefix;
};

struct ToolRun {
    int exitCode = -1;  ///< the program's exit code; -1 when it did not end normally or not in time
    std::string out;
    std::string err;
};

/// One started program with its output in files (never a pipe that could fill up). Ended (its process group
/// killed) when the object goes.
class ToolProcess {
public:
    /// `environment`: variables to set (a value) or remove (none) on top of this process's own. The program
    /// starts in `workingDirectory`, or in this process's own when it is empty.
    ToolProcess(const std::vector<std::string>& command,
                const std::map<std::string, std::optional<std::string>>& environment,
                const std::filesystem::path& outputFolder, const std::filesystem::path& workingDirectory = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int number) const;
    /// Waits at most `bound` for the end; kills the program when it did not end by then.
    ToolRun Finish(std::chrono::milliseconds bound);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::filesystem::path m_outPath;
    std::filesystem::path m_errPath;
};

/// A COM port of a Wine prefix mapped to a Linux device (a pseudo-terminal) for as long as the object lives;
/// what the port's name led to before comes back when it goes.
class WineComPort {
public:
    WineComPort(const std::filesystem::path& prefix, int number, const std::string& target);
    ~WineComPort();
    WineComPort(const WineComPort&) = delete;
    WineComPort& operator=(const WineComPort&) = delete;

    /// "COM5", or with `longForm` the device path "\\.\COM5".
    std::string Name(bool longForm = false) const;

private:
    int m_number;
    std::filesystem::path m_link;
    std::filesystem::path m_previousTarget;  ///< empty: there was none
};

/// Folder names for tests of paths, relative and ending in '/': one with "ä", "Ü", a space and CJK letters, and
/// one so deep that a path in it is longer than 300 characters, in steps no file system refuses.
std::string AnyNameFolder();
std::string LongFolder();

/// The `reg` command (a program of Wine's own) that lists COM port `number` where Windows' serial drivers list
/// their ports, under the same entry as the platform tests' fixture makes, so the list holds it once.
std::vector<std::string> ListComPortCommand(int number);

}  // namespace tool_tests
