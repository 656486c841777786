// A worker thread's priority: a lowered one is set and read back, on a thread of its own so the test's
// threads keep theirs.
#include <gtest/gtest.h>

#include <future>

#include "platform/process/thread_priority.h"

namespace {

using platform::ThreadPriority;

TEST(ThreadPriority, LoweredPrioritiesAreSetAndReadBack)
{
    for (const ThreadPriority priority : {ThreadPriority::BelowNormal, ThreadPriority::Lowest}) {
        auto result = std::async(std::launch::async, [priority] {
            const std::optional<ThreadPriority> before = platform::CurrentThreadPriority();
            const bool set = platform::SetCurrentThreadPriority(priority);
            return std::tuple{before, set, platform::CurrentThreadPriority()};
        });
        const auto [before, set, after] = result.get();
        EXPECT_EQ(before, ThreadPriority::Normal);
        EXPECT_TRUE(set);
        EXPECT_EQ(after, priority);
    }
}

TEST(ThreadPriority, ARaisedPriorityIsSetOrRefusedButNeverHalfway)
{
    auto result = std::async(std::launch::async, [] {
        const bool set = platform::SetCurrentThreadPriority(ThreadPriority::Highest);
        return std::pair{set, platform::CurrentThreadPriority()};
    });
    const auto [set, after] = result.get();
    EXPECT_EQ(after, set ? ThreadPriority::Highest : ThreadPriority::Normal);
}

}  // namespace
