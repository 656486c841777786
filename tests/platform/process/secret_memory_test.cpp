// The password helpers: a process that holds one writes no core file, and a wiped text keeps nothing.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/process/secret_memory.h"

namespace {

TEST(SecretMemory, AProcessThatHoldsAPasswordWritesNoCoreFile)
{
    // in a child, so that this test process stays as it was
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::KeepMemoryOutOfCoreDumps();
        rlimit core{};
        const bool noCore = ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "still dumpable, or the core limit is not 0";
}

TEST(SecretMemory, WipeLeavesZerosAndAnEmptyTextWithItsBuffer)
{
    std::array<char, 16> bytes{};
    bytes.fill('s');
    platform::WipeMemory(bytes.data(), bytes.size());
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }));

    std::string narrow(100, 'p');
    narrow.resize(10);  // the rest of the old content still sits in the buffer
    const std::size_t capacity = narrow.capacity();
    platform::WipeText(narrow);
    EXPECT_TRUE(narrow.empty());
    EXPECT_EQ(narrow.capacity(), capacity);  // the same buffer, overwritten

    std::u16string wide(u"geheim");
    {
        const platform::WipedOnExit wipe(wide);
    }
    EXPECT_TRUE(wide.empty());
}

}  // namespace
