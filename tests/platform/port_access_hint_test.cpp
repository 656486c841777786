// The hint for a serial port this user may not open: its group and what to do.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/port_access_hint.h"
#include "sim/common/pseudo_terminal.h"

namespace {

/// Runs `check` in a child process as a user without rights to root's files; its exit code, or -1 when it did
/// not end within 10 s.
template <typename Check>
int RunAsAnotherUser(Check check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        ::_exit(check());
    }
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace

TEST(PortAccessHintTest, TextNamesThePortTheGroupAndTheCommand)
{
    EXPECT_EQ(platform::PortAccessHintText("ttyUSB0", "dialout", "alice"),
              "ttyUSB0: no permission to open it; the port belongs to the group dialout. Join it with "
              "\"sudo adduser alice dialout\", then log out and in again.");
}

TEST(PortAccessHintTest, APortThisUserMayOpenGetsNoHint)
{
    sim::PseudoTerminal pty;
    EXPECT_FALSE(platform::PortAccessHint(pty.SlavePath()));
    EXPECT_FALSE(platform::PortAccessHint("/dev/does-not-exist-qv"));
}

TEST(PortAccessHintTest, APortOfAGroupThisUserIsNotInGetsTheHintWithThatGroup)
{
    char path[] = "/tmp/qv-port-access-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // root's file is closed to the other user; one's own file closed to all is closed to oneself
    ASSERT_EQ(::chmod(path, ::geteuid() == 0 ? 0600 : 0000), 0);
    const struct group* owner = ::getgrgid(::getegid());
    ASSERT_NE(owner, nullptr);
    const std::string group = owner->gr_name;

    const int result = RunAsAnotherUser([&] {
        const auto hint = platform::PortAccessHint(path);
        return hint && hint->find("the group " + group + ".") != std::string::npos &&
                       hint->find("sudo adduser") != std::string::npos
                   ? 0
                   : 1;
    });
    ::unlink(path);
    EXPECT_EQ(result, 0);
}
