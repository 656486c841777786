/*
 * Carries out one scripted session of a Windows program under Wine and collects what both
 * processes printed. The environment must first yield a runner, which holds the tool settings and
 * the driver's path. A run then sets up COM ports, writes the script, starts the program and the
 * driver side by side, and waits for the driver before the program. Its result can be split into
 * lines for checks or joined into one failure message.
 */
#include "tests/windows/window_runner.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace tool_tests {

namespace {

constexpr auto kListPortBound = std::chrono::seconds(120);

std::string Variable(const char* name)
{
    // getenv gives null for an unset name, from which no std::string may be built; unset and empty
    // therefore look the same to callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string CorletteProfileReg(bool english)
{
    // The section with the minus sign deletes the key first, so values from an earlier run don't
    // survive the import. Backslashes are escaped twice, for C++ and for the .reg format: the
    // eight before the dot become four in the file and two in the registry, giving \\.\COM5.
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[-HKEY_CURRENT_USER\\Software\\Quorvane\\Corlette]\r\n\r\n"
           "[HKEY_CURRENT_USER\\Software\\Quorvane\\Corlette]\r\n"
           "\"PrevCOM\"=\"\\\\\\\\.\\\\COM5\"\r\n"
           "\"PrevDevice\"=dword:00000000\r\n"
           "\"PrevLang\"=dword:0000000" +
           std::string(english ? "1" : "0") + "\r\n";
}

std::vector<std::string> WindowRun::DriverLines() const
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line end adds no empty line, but blank lines in between are kept: "a\r\n\r\nb" gives
    // "a", "" and "b".
    while (start < driver.out.size()) {
        size_t end = driver.out.find('\n', start);
        if (end == std::string::npos) {
            end = driver.out.size();
        }
        std::string line = driver.out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string WindowRun::Describe() const
{
    return "driver: exit " + std::to_string(driver.exitCode) + "\n" + driver.out + driver.err +
           "\nprogram: exit " + std::to_string(program.exitCode) + "\n" + program.out + program.err;
}

std::optional<WindowRunner> WindowRunner::FromEnvironment(std::string& problem)
{
    const std::filesystem::path prefix = Variable("WINEPREFIX");
    // The empty check matters because an empty prefix would make the path a relative "dosdevices",
    // looked up in the current directory.
    if (prefix.empty() || !std::filesystem::is_directory(prefix / "dosdevices")) {
        problem = "WINEPREFIX names no Wine prefix";
        return std::nullopt;
    }
    WindowRunner runner;
    runner.m_tools = ToolRunner::ForWine(prefix);
    runner.m_driver = Variable("QV_WINDOW_DRIVER");
    if (runner.m_driver.empty() || !std::filesystem::is_regular_file(runner.m_driver)) {
        problem = "QV_WINDOW_DRIVER must name window-driver.exe";
        return std::nullopt;
    }
    return runner;
}

WindowRun WindowRunner::Run(const WindowSession& session, const std::filesystem::path& outputFolder) const
{
    WindowRun run;
    // Declared before the processes, so the ports are destroyed after them on return.
    std::vector<std::unique_ptr<WineComPort>> ports;
    for (const auto& [number, device] : session.comPorts) {
        ports.push_back(std::make_unique<WineComPort>(m_tools.WinePrefix(), number, device));
    }
    const auto environment = m_tools.BaseEnvironment();
    if (session.listComPorts) {
        for (const auto& [number, device] : session.comPorts) {
            const std::vector<std::string> command = ListComPortCommand(number);
            ToolProcess lister(m_tools.Command(command.front(), {command.begin() + 1, command.end()}), environment,
                               outputFolder);
            const ToolRun listed = lister.Finish(kListPortBound);
            // One failed listing ends the session before the program or the driver starts.
            if (listed.exitCode != 0) {
                run.driver.err = "COM" + std::to_string(number) + " could not be listed: " + listed.err;
                return run;
            }
        }
    }

    const std::filesystem::path scriptPath = outputFolder / "window-script.txt";
    {
        // The inner block closes the file, so the whole script is on disk before the driver opens
        // it.
        std::ofstream script(scriptPath, std::ios::binary | std::ios::trunc);
        script.write(session.script.data(), static_cast<std::streamsize>(session.script.size()));
        if (!script.good()) {
            run.driver.err = "the script could not be written to " + scriptPath.string();
            return run;
        }
    }

    // A copy, so the session's variables reach the program but not the driver.
    auto programEnvironment = environment;
    for (const auto& [name, value] : session.environment) {
        programEnvironment[name] = value;
    }
    const std::filesystem::path startDirectory =
        session.startDirectory.empty() ? outputFolder : session.startDirectory;
    std::filesystem::create_directories(startDirectory);
    ToolProcess program(m_tools.Command(session.program.string(), session.arguments), programEnvironment,
                        outputFolder, startDirectory);
    ToolProcess driver(m_tools.Command(m_driver.string(), {m_tools.ProgramPath(scriptPath)}), environment,
                       outputFolder, outputFolder);
    run.driver = driver.Finish(session.driverBound);
    // a failed step may leave the program waiting for an answer that never comes: it is ended at once
    const bool passed = run.driver.exitCode == 0;
    run.program = program.Finish(passed ? session.programEndBound : std::chrono::milliseconds(0));
    return run;
}

}  // namespace tool_tests
