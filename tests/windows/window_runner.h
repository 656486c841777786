#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/windows/tool_runner.h"

namespace tool_tests {

/// One window test: a Windows program with windows, started under Wine, and window-driver.exe carrying out
/// `script` against it in the same prefix (the script's commands are described in window_driver.cpp).
struct WindowSession {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path startDirectory;  ///< the program's working directory; empty: the output folder
    std::map<int, std::string> comPorts;   ///< COM port number -> the Linux device (pseudo-terminal) behind it
    bool listComPorts = false;             ///< also list the ports where Windows' serial drivers list theirs
    /// Variables set (a value) or removed (none) for the program, on top of a quiet Wine without a display.
    std::map<std::string, std::optional<std::string>> environment;
    std::string script;  ///< UTF-8, one step a line
    std::chrono::milliseconds driverBound = std::chrono::minutes(5);
    /// How long the program may take to end by itself once every step passed (a script that closes it);
    /// zero: it is ended as soon as the driver is done.
    std::chrono::milliseconds programEndBound = std::chrono::minutes(1);
};

struct WindowRun {
    /// exit code 0 when every step passed, 1 when one failed, 2 for a script it refused; out holds one line a
    /// step ("ok LINE: ...", the text a `read` read, or "FAILED LINE: ...")
    ToolRun driver;
    /// exit code -1 when the program did not end by itself within its bound and was ended
    ToolRun program;

    /// The driver's output lines, without line ends.
    std::vector<std::string> DriverLines() const;
    /// Both runs, for a failure message.
    std::string Describe() const;
};

/// A .reg file (for Wine's `reg import`) that gives Corlette a fresh profile: the stored port COM5, device
/// row 0 and German or English.
std::string CorletteProfileReg(bool english);

/// Runs window sessions under Wine. Every wait is bounded; what is left running at the end is killed.
class WindowRunner {
public:
    /// From the environment: WINEPREFIX (a Wine prefix with the null display driver, as the wine_prefix
    /// fixture makes it) and QV_WINDOW_DRIVER (window-driver.exe). Empty when something is missing; `problem`
    /// says what.
    static std::optional<WindowRunner> FromEnvironment(std::string& problem);

    const ToolRunner& Tools() const { return m_tools; }
    /// `path` as the Windows programs see it (on drive Z:).
    std::string ProgramPath(const std::filesystem::path& path) const { return m_tools.ProgramPath(path); }

    /// Starts the program and the driver together, waits for the driver, then for the program's end (or ends
    /// it). `outputFolder` holds the script and both programs' output.
    WindowRun Run(const WindowSession& session, const std::filesystem::path& outputFolder) const;

private:
    ToolRunner m_tools;
    std::filesystem::path m_driver;
};

}  // namespace tool_tests
