#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::testing {

/// How a finished run of the program ended.
struct CliRun {
    int exitCode = -1;  ///< -1 when it had to be killed at the bound
    std::string out;
    std::string err;
};

/// The real larkspan-cli as a child process: its standard output and error on pipes, its standard input on a
/// pipe or on a pseudo-terminal, an environment of the test's choosing. Every wait has a bound.
class CliProcess {
public:
    struct Options {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;  ///< on top of PATH and HOME; nothing else is inherited
        std::string workDir;
        bool stdinTerminal = false;
        std::string program;  ///< empty: larkspan-cli
    };

    explicit CliProcess(const Options& options);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    /// Reads its output until `text` shows on standard error; false at the bound or when it ended first.
    bool waitForError(std::string_view text, std::chrono::milliseconds timeout);
    /// Types into the pseudo-terminal of standard input.
    void typeOnTerminal(std::string_view text);
    /// What the terminal showed (its echo), read without waiting.
    std::string terminalEcho();
    void sendSignal(int signal);
    pid_t pid() const { return m_pid; }
    /// Waits for the end, at most `timeout`; then kills it.
    CliRun finish(std::chrono::milliseconds timeout);

private:
    void pump(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    int m_terminal = -1;
    CliRun m_run;
    bool m_ended = false;
};

/// Runs the program to its end (at most `timeout`).
CliRun runCli(const CliProcess::Options& options,
              std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace larkspan::testing
