/*
 * Runs a program as a child process and gathers its output and error text while it waits, so a
 * child that writes a lot does not stall on a full pipe. The constructor sets up the descriptors
 * and forks; waitForError and finish then loop over pump, which appends what has arrived to m_run.
 * A pipe's descriptor becomes -1 at its end, which tells those loops that nothing more can come.
 * m_ended is set once the child is reaped, and from then on its pid is not signalled, because the
 * system may give the number to another process.
 */
#include "tests/larkspan/cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace larkspan::testing {

namespace {

using Clock = std::chrono::steady_clock;

void readAvailable(int& fd, std::string& into)
{
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN means the pipe is empty for now, so fd stays open for the next call. A read of 0
        // means that every write end is closed; that and any other error end the reading for good.
        if (n == 0 || errno != EAGAIN) {
            ::close(fd);
            fd = -1;
        }
        return;
    }
}

}  // namespace

CliProcess::CliProcess(const Options& options)
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    int input = -1;
    if (options.stdinTerminal) {
        m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other side of the terminal can be opened only after grantpt and unlockpt. O_NOCTTY
        // keeps it from becoming the controlling terminal of the test process.
        if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        input = ::open(::ptsname(m_terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
        input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (input < 0) {
        throw std::runtime_error("no standard input");
    }

    // everything the child needs is built before fork: after it, only async-signal-safe calls
    std::vector<std::string> args = {options.program.empty() ? std::string(LARKSPAN_CLI) : options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp"};
    for (const auto& [key, value] : options.env) {
        env.push_back(key + "=" + value);
    }
    // The child's environment is built from nothing, so sanitizer settings of the test run reach
    // it only through this copy.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    // argv and envp hold pointers into args and env, so neither vector may change between here and
    // execve.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // An unusable workDir ends the child with 127, the same code as a failed execve.
        if (::chdir(options.workDir.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
    // readAvailable stops only at EAGAIN or the end, so a blocking descriptor would hang it while
    // the child is silent.
    for (int fd : {m_out, m_err, m_terminal}) {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    if (m_pid < 0) {
        throw std::runtime_error("no fork");
    }
}

CliProcess::~CliProcess()
{
    if (!m_ended && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_out, m_err, m_terminal}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void CliProcess::pump(std::chrono::milliseconds timeout)
{
    // poll skips a negative descriptor, so one closed pipe does not disturb the wait on the other.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0) {
        return;
    }
    ::poll(fds, 2, static_cast<int>(timeout.count()));
    readAvailable(m_out, m_run.out);
    readAvailable(m_err, m_run.err);
}

bool CliProcess::waitForError(std::string_view text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // The search covers all error text so far, so a text that came before the call counts too.
    while (m_run.err.find(text) == std::string::npos) {
        if (Clock::now() >= deadline || (m_out < 0 && m_err < 0)) {
            return false;
        }
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

void CliProcess::typeOnTerminal(std::string_view text)
{
    if (m_terminal >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_terminal, text.data(), text.size());
    }
}

std::string CliProcess::terminalEcho()
{
    std::string echo;
    int fd = m_terminal;
    readAvailable(fd, echo);
    return echo;
}

void CliProcess::sendSignal(int signal)
{
    if (!m_ended) {
        ::kill(m_pid, signal);
    }
}

CliRun CliProcess::finish(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (!m_ended) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_ended = true;
            // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives
            // 137.
            m_run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_ended = true;
            m_run.exitCode = -1;
            break;
        }
        pump(std::chrono::milliseconds(20));
    }
    // what is still in the pipes
    while (m_out >= 0 || m_err >= 0) {
        pump(std::chrono::milliseconds(0));
        // A process the child left behind can hold a pipe open, so the draining has its own bound,
        // one second past the deadline.
        if (Clock::now() >= deadline + std::chrono::seconds(1)) {
            break;
        }
    }
    return m_run;
}

CliRun runCli(const CliProcess::Options& options, std::chrono::milliseconds timeout)
{
    CliProcess process(options);
    return process.finish(timeout);
}

}  // namespace larkspan::testing
