// Outside Windows the arguments are argv as it stands, bytes and all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/program_arguments.h"

namespace {

TEST(ProgramArgumentsPosix, ArgvAsItStands)
{
    char name[] = "larkspan-cli";
    char upload[] = "upload";
    char path[] = "/tmp/Ger\xc3\xa4t 3.spic32";
    char notUtf8[] = "\xff\xfe";
    char* argv[] = {name, upload, path, notUtf8, nullptr};
    platform::ProgramArguments arguments(4, argv);
    ASSERT_EQ(arguments.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(arguments.Values()[i]), std::string(argv[i])) << i;
    }
    EXPECT_EQ(arguments.Values()[4], nullptr);
}

}  // namespace
