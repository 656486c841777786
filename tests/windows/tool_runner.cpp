/*
 * Starts the programs under test as child processes, directly or through Wine, and hands back
 * their exit code and output. A caller takes the command line, the translated paths and the
 * environment changes from ToolRunner and gives them to a ToolProcess, which forks in its
 * constructor and sends the output to files. Finish then polls for the end, kills the process
 * group at the deadline and reads those files. Until the child has been waited for, m_reaped is
 * false and its pid may be signalled; afterwards the number can belong to another process.
 * WineComPort works beside this by swapping a link in the Wine prefix while it lives.
 */
#include "tests/windows/tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tool_tests {

namespace {

// An unset variable and an empty one give the same result, so the callers' empty() checks cover
// both.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A file that cannot be opened reads as an empty string. Binary mode keeps the CR LF of Windows
// programs as they wrote it.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// This process's environment with `changes` applied, as "NAME=value" entries.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Names in `changes` are left out here and appended below when they hold a value, so none
        // appears twice and one without a value is gone.
        if (changes.count(name) == 0) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged until exec has used them.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    // execvpe finds the end of both arrays by this null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::optional<ToolRunner> ToolRunner::FromEnvironment(std::string& problem)
{
    ToolRunner runner;
    const std::string kind = Variable("QV_TOOL_RUNNER");
    if (kind == "wine") {
        runner.m_kind = Kind::Wine;
        runner.m_winePrefix = Variable("WINEPREFIX");
        // WineComPort makes its links in dosdevices, so a prefix without that folder is of no use
        // here.
        if (runner.m_winePrefix.empty() || !std::filesystem::is_directory(runner.m_winePrefix / "dosdevices")) {
            problem = "WINEPREFIX names no Wine prefix";
            return std::nullopt;
        }
    } else if (kind != "native") {
        problem = "QV_TOOL_RUNNER must be native or wine";
        return std::nullopt;
    }
    runner.m_larkspanCli = Variable("QV_LARKSPAN_CLI");
    runner.m_corletteCli = Variable("QV_CORLETTE_CLI");
    for (const std::string* program : {&runner.m_larkspanCli, &runner.m_corletteCli}) {
        if (program->empty() || !std::filesystem::is_regular_file(*program)) {
            problem = "QV_LARKSPAN_CLI and QV_CORLETTE_CLI must name the programs under test";
            return std::nullopt;
        }
    }
    return runner;
}

// Both tool paths stay empty and the prefix is not checked; the caller names its own program to
// Command.
ToolRunner ToolRunner::ForWine(const std::filesystem::path& prefix)
{
    ToolRunner runner;
    runner.m_kind = Kind::Wine;
    runner.m_winePrefix = prefix;
    return runner;
}

std::vector<std::string> ToolRunner::Command(const std::string& program,
                                             const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command;
    if (m_kind == Kind::Wine) {
        // A bare name, which execvpe looks up on the PATH.
        command.push_back("wine");
    }
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::string ToolRunner::ProgramPath(const std::filesystem::path& path) const
{
    const std::string absolute = std::filesystem::absolute(path).string();
    if (m_kind == Kind::Native) {
        return absolute;
    }
    // Example: /tmp/a/b.txt becomes Z:\tmp\a\b.txt.
    std::string windows = "Z:" + absolute;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    return windows;
}

std::map<std::string, std::optional<std::string>> ToolRunner::BaseEnvironment() const
{
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed for LANG to count.
    std::map<std::string, std::optional<std::string>> environment = {
        {"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}};
    if (m_kind == Kind::Wine) {
        environment["WINEPREFIX"] = m_winePrefix.string();
        environment["WINEDEBUG"] = "-all";
        environment["DISPLAY"] = std::nullopt;
        environment["WAYLAND_DISPLAY"] = std::nullopt;
    }
    return environment;
}

ToolProcess::ToolProcess(const std::vector<std::string>& command,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::filesystem::path& outputFolder,
                         const std::filesystem::path& workingDirectory)
{
    // Shared by all objects of this process, so that runs writing into one folder get run-0, run-1
    // and so on.
    static std::atomic<unsigned> counter{0};
    const std::string stem = "run-" + std::to_string(counter++);
    m_outPath = outputFolder / (stem + ".out");
    m_errPath = outputFolder / (stem + ".err");
    // All strings and arrays are built before the fork: another thread may hold the heap's lock at
    // that moment, and a child that allocated could then hang.
    std::vector<std::string> arguments = command;
    std::vector<std::string> variables = ChildEnvironment(environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(variables);
    const std::string outPath = m_outPath.string();
    const std::string errPath = m_errPath.string();
    const std::string directory = workingDirectory.string();

    m_pid = ::fork();
    if (m_pid == 0) {
        // Its own process group, so that the end of a test can end whatever the program started.
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed setup ends with 127, as a failed exec does. Started() is true even then; the
        // exit code tells.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        // the test blocks no signal of the program's
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first. Once the child has
    // executed its program this call fails, which does no harm because the child did it before.
    if (m_pid > 0) {
        ::setpgid(m_pid, m_pid);
    }
}

ToolProcess::~ToolProcess()
{
    // The negative pid means the whole group; waitpid then collects the killed child, so that no
    // zombie stays.
    if (m_pid > 0 && !m_reaped) {
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Reaches the program's own process and not its group, unlike the kill at the deadline.
void ToolProcess::Signal(int number) const
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, number);
    }
}

ToolRun ToolProcess::Finish(std::chrono::milliseconds bound)
{
    ToolRun run;
    if (m_pid <= 0) {
        run.err = "the program could not be started";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (!m_reaped) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            break;
        }
        // Checked after waitpid, so a program that has just ended counts as ended even when the
        // bound has passed.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_reaped = true;
            // Overwrites what waitpid stored: -1 marks the timeout for the lines below, and
            // exitCode keeps its initial -1.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status != -1 && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    // Read after a timeout too, so that the failure text shows how far the program came.
    run.out = ReadText(m_outPath);
    run.err = ReadText(m_errPath);
    if (status == -1) {
        run.err += "\n[did not end within " + std::to_string(bound.count()) + " ms]";
    }
    return run;
}

WineComPort::WineComPort(const std::filesystem::path& prefix, int number, const std::string& target)
    : m_number(number), m_link(prefix / "dosdevices" / ("com" + std::to_string(number)))
{
    std::error_code ignored;
    // Looks at the link itself, so a link whose target is gone is remembered as well.
    if (std::filesystem::is_symlink(m_link)) {
        m_previousTarget = std::filesystem::read_symlink(m_link);
    }
    // create_symlink fails on an existing name. That there was nothing to remove is no error.
    std::filesystem::remove(m_link, ignored);
    std::filesystem::create_symlink(target, m_link);
}

// Two objects for one port must go in reverse order, since each puts back what it found. Errors
// are ignored because a destructor must not throw.
WineComPort::~WineComPort()
{
    std::error_code ignored;
    std::filesystem::remove(m_link, ignored);
    if (!m_previousTarget.empty()) {
        std::filesystem::create_symlink(m_previousTarget, m_link, ignored);
    }
}

std::string WineComPort::Name(bool longForm) const
{
    const std::string com = "COM" + std::to_string(m_number);
    // Windows opens ports from COM10 up by the long form only; the short form does for COM1 to
    // COM9.
    return longForm ? "\\\\.\\" + com : com;
}

std::string AnyNameFolder()
{
    return "Prüfung Ü 固件/";
}

std::string LongFolder()
{
    std::string folder;
    for (int step = 0; step < 5; ++step) {
        // Each step is 65 bytes and a slash, below the usual limit of 255 for one name; five steps
        // make 330 bytes.
        folder += "lange Ordner Ü " + std::to_string(step) + std::string(48, 'x') + "/";
    }
    return folder;
}

std::vector<std::string> ListComPortCommand(int number)
{
    // /f overwrites an existing value without asking, which matters because standard input is
    // empty.
    return {"reg", "add", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "/v", "QvTest_com" + std::to_string(number),
            "/t",  "REG_SZ", "/d", "COM" + std::to_string(number), "/f"};
}

}  // namespace tool_tests
