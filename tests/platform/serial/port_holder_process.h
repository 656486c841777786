#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::testing {

/// Another program that holds devices open without any lock: a `sleep` child that gets `inherited`
/// descriptors of this process (a pseudo-terminal's master, say) and opens `opened` paths itself. It is
/// ended when the object goes.
class PortHolderProcess {
public:
    PortHolderProcess(const std::vector<int>& inherited, const std::vector<std::string>& opened)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int next = 3;
        for (const int fd : inherited) {
            posix_spawn_file_actions_adddup2(&actions, fd, next++);
        }
        for (const std::string& path : opened) {
            posix_spawn_file_actions_addopen(&actions, next++, path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
        }
        char program[] = "/bin/sleep";
        char seconds[] = "120";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The descriptors are in place once the child runs its program.
        const std::string lastFd = "/proc/" + std::to_string(m_pid) + "/fd/" + std::to_string(next - 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_pid > 0 && ::access(lastFd.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~PortHolderProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    PortHolderProcess(const PortHolderProcess&) = delete;
    PortHolderProcess& operator=(const PortHolderProcess&) = delete;

    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

}  // namespace platform::testing
