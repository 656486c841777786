// The command line as the program sees it: Windows' splitting rules, and the arguments as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/program_arguments.h"

namespace {

TEST(SplitWindowsCommandLine, AsWindowsProgramsSplitIt)
{
    struct Case {
        std::u16string line;
        std::vector<std::u16string> expected;
    };
    const std::vector<Case> cases = {
        {u"tool.exe", {u"tool.exe"}},
        {u"", {u""}},
        {u"tool.exe  a\tb ", {u"tool.exe", u"a", u"b"}},
        {u"\"C:\\Program Files\\tool.exe\" x", {u"C:\\Program Files\\tool.exe", u"x"}},
        {u"C:\\tools\\tool.exe \"D:\\Firmware\\Ger\u00e4t 3.spic32\" --host 127.0.0.1",
         {u"C:\\tools\\tool.exe", u"D:\\Firmware\\Ger\u00e4t 3.spic32", u"--host", u"127.0.0.1"}},
        {u"t \\\\.\\COM12", {u"t", u"\\\\.\\COM12"}},          // backslashes before no quote stay
        {u"t a\\\\\"b c\"", {u"t", u"a\\b c"}},               // 2n backslashes and a quote: n, the quote groups
        {u"t a\\\"b", {u"t", u"a\"b"}},                        // 2n+1: n and a literal quote
        {u"t a\\\\\\\"b", {u"t", u"a\\\"b"}},
        {u"t \"a \"\" b\"", {u"t", u"a \" b"}},               // "" inside quotes
        {u"t \"\"", {u"t", u""}},                              // an empty argument
        {u"t \"unclosed arg", {u"t", u"unclosed arg"}},
        {u"t x\"y z\"w", {u"t", u"xy zw"}},
        {u"\"unclosed name", {u"unclosed name"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::SplitWindowsCommandLine(c.line), c.expected)
            << std::string(c.line.begin(), c.line.end());
    }
}

TEST(ProgramArguments, ArgvStyleAndNullTerminated)
{
    char name[] = "tool";
    char first[] = "upload";
    char* argv[] = {name, first, nullptr};
    platform::ProgramArguments arguments(2, argv);
    ASSERT_GE(arguments.Count(), 1);
    EXPECT_EQ(arguments.Values()[arguments.Count()], nullptr);
    for (int i = 0; i < arguments.Count(); ++i) {
        ASSERT_NE(arguments.Values()[i], nullptr);
    }
    // here the given argv, on Windows the process's own command line: its program name
    EXPECT_EQ(platform::Utf8Arguments(2, argv).size(), static_cast<std::size_t>(arguments.Count()));
    EXPECT_FALSE(std::string(arguments.Values()[0]).empty());
}

}  // namespace
