// The window driver's script reader: which lines are steps, what their arguments hold, and which lines are
// refused (with the line's number and what is wrong) before anything runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/windows/window_driver/script.h"

namespace {

using window_driver::ParseScript;
using window_driver::Script;
using window_driver::Verb;

// One line and the step it must become. Fields the verb has no use for are listed as 0 or nullopt,
// so a case also fails if the reader fills in something the line did not say.
struct StepCase {
    const char* line;
    Verb verb;
    unsigned id;
    // Holds the value after the control id, as in "row 1002 3" with id 1002 and number 3. Verbs
    // that take no id put their only number here: "answer 6" gives id 0 and number 6.
    unsigned long number;
    std::optional<std::string> name;
    // An empty string and nullopt differ: "text 1001" asks for the empty text, while the second
    // dash of "box - -" leaves the text unset.
    std::optional<std::string> text;
};

class ScriptStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ScriptStep, IsRead)
{
    const StepCase& tested = GetParam();
    const Script script = ParseScript(tested.line);
    // The message is streamed only when the assertion fails, which is when error holds a value to
    // dereference.
    ASSERT_FALSE(script.error) << script.error->what;
    // This has to stop the test on a mismatch, because front() on an empty vector is undefined.
    ASSERT_EQ(script.steps.size(), 1u);
    const auto& step = script.steps.front();
    EXPECT_EQ(step.verb, tested.verb);
    EXPECT_EQ(step.id, tested.id);
    EXPECT_EQ(step.number, tested.number);
    // Optionals compare equal only if both are empty or both hold equal values, so a missing name
    // cannot pass for an empty one.
    EXPECT_EQ(step.name, tested.name);
    EXPECT_EQ(step.text, tested.text);
}

// Escapes are read twice, by C++ and then by the reader. The reader gets a single backslash before
// the first n and makes a newline; it gets two before the last n and keeps one backslash and the
// letter. File paths are not unescaped, so the backslash and t in the "file" case stay as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptStep,
    ::testing::Values(
        StepCase{"window Larkspan -", Verb::Window, 0, 0, "Larkspan", std::nullopt},
        StepCase{"window - Corlette  -  COM5", Verb::Window, 0, 0, std::nullopt, "Corlette  -  COM5"},
        StepCase{"window \"Class with space\" Title", Verb::Window, 0, 0, "Class with space", "Title"},
        StepCase{"text 1001 two\\nlines and a \\\\n", Verb::Text, 1001, 0, std::nullopt, "two\nlines and a \\n"},
        StepCase{"text 1001 ", Verb::Text, 1001, 0, std::nullopt, ""},
        StepCase{"text 1001", Verb::Text, 1001, 0, std::nullopt, ""},
        StepCase{"text 7 -", Verb::Text, 7, 0, std::nullopt, "-"},  // a dash is a text here, not "any"
        StepCase{"expect 0xFFFF Größe", Verb::Expect, 0xFFFF, 0, std::nullopt, "Größe"},
        StepCase{"expect-contains 12 part", Verb::ExpectContains, 12, 0, std::nullopt, "part"},
        StepCase{"row 1002 3", Verb::Row, 1002, 3, std::nullopt, std::nullopt},
        StepCase{"expect-enabled 5 1", Verb::ExpectEnabled, 5, 1, std::nullopt, std::nullopt},
        StepCase{"expect-visible 5 0", Verb::ExpectVisible, 5, 0, std::nullopt, std::nullopt},
        StepCase{"expect-row 5 0", Verb::ExpectRow, 5, 0, std::nullopt, std::nullopt},
        StepCase{"expect-rows 5 4", Verb::ExpectRows, 5, 4, std::nullopt, std::nullopt},
        StepCase{"expect-progress 1006 3", Verb::ExpectProgress, 1006, 3, std::nullopt, std::nullopt},
        StepCase{"click 1", Verb::Click, 1, 0, std::nullopt, std::nullopt},
        StepCase{"command 2", Verb::Command, 2, 0, std::nullopt, std::nullopt},
        StepCase{"syscommand 16", Verb::SysCommand, 16, 0, std::nullopt, std::nullopt},
        StepCase{"read 3", Verb::Read, 3, 0, std::nullopt, std::nullopt},
        StepCase{"box Corlette Bootloader", Verb::Box, 0, 0, "Corlette", "Bootloader"},
        StepCase{"box - -", Verb::Box, 0, 0, std::nullopt, std::nullopt},
        StepCase{"answer 6", Verb::Answer, 0, 6, std::nullopt, std::nullopt},
        StepCase{"no-box 1500", Verb::NoBox, 0, 1500, std::nullopt, std::nullopt},
        StepCase{"file Z:\\tmp\\a b.hex", Verb::File, 0, 0, std::nullopt, "Z:\\tmp\\a b.hex"},
        StepCase{"caption Larkspan - Gerät", Verb::Caption, 0, 0, std::nullopt, "Larkspan - Gerät"},
        StepCase{"close", Verb::Close, 0, 0, std::nullopt, std::nullopt},
        StepCase{"gone", Verb::Gone, 0, 0, std::nullopt, std::nullopt},
        StepCase{"back", Verb::Back, 0, 0, std::nullopt, std::nullopt},
        StepCase{"timeout 60000\r", Verb::Timeout, 0, 60000, std::nullopt, std::nullopt},
        StepCase{"fits", Verb::Fits, 0, 0, std::nullopt, std::nullopt},
        StepCase{"fits-text", Verb::FitsText, 0, 0, std::nullopt, std::nullopt},
        StepCase{"dpi-changed 144", Verb::DpiChanged, 0, 144, std::nullopt, std::nullopt}));

struct RefusedCase {
    const char* script;
    // Counted from 1, with comments and blank lines included: the bare "click" after a comment and
    // an empty line is reported at 3.
    int line;
    const char* what;
};

class RefusedScript : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedScript, NamesTheLine)
{
    const RefusedCase& tested = GetParam();
    const Script script = ParseScript(tested.script);
    // The checks below dereference error, so the test must end here if the script was accepted.
    ASSERT_TRUE(script.error.has_value());
    EXPECT_EQ(script.error->line, tested.line);
    // Only a fragment is looked for, so the rest of the message may be reworded without breaking
    // the case.
    EXPECT_NE(script.error->what.find(tested.what), std::string::npos) << script.error->what;
}

// 65536 is one past 0xFFFF, the highest id the accepted cases use. "Click" is refused because
// verbs are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedScript,
    ::testing::Values(RefusedCase{"window - A\nfrobnicate 1\n", 2, "unknown command"},
                      RefusedCase{"# a comment\n\nclick\n", 3, "missing"},
                      RefusedCase{"click 65536\n", 1, "no control id"},
                      RefusedCase{"click -1\n", 1, "no control id"},
                      RefusedCase{"click 12 13\n", 1, "too many"},
                      RefusedCase{"close now\n", 1, "too many"},
                      RefusedCase{"row 1 x\n", 1, "no number"},
                      RefusedCase{"expect-enabled 1 2\n", 1, "neither 0 nor 1"},
                      RefusedCase{"box \"unclosed caption\n", 1, "missing"},
                      RefusedCase{"click 1\nClick 2\n", 2, "unknown command"},
                      RefusedCase{"fits 201\n", 1, "too many"},
                      RefusedCase{"dpi-changed\n", 1, "missing"}));

TEST(Script, CommentsBlankLinesAndLineEndsAreNoSteps)
{
    const Script script = ParseScript("\xEF\xBB\xBF# first\r\n\r\n   \nclick 1\r\n#click 2\nclose");
    ASSERT_FALSE(script.error);
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].line, 4);
    // The source is kept without the carriage return that ended the line.
    EXPECT_EQ(script.steps[0].source, "click 1");
    EXPECT_EQ(script.steps[1].line, 6);
    EXPECT_EQ(script.steps[1].verb, Verb::Close);
}

}  // namespace
