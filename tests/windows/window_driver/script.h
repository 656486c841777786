#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window_driver {

enum class Verb {
    Window, Text, Row, Click, Command, SysCommand, Close, Expect, ExpectContains, ExpectEnabled,
    ExpectVisible, ExpectRow, ExpectRows, ExpectProgress, Read, Box, Answer, NoBox, File, Caption, Gone, Back,
    Timeout, Fits, FitsText, DpiChanged
};

/// One line of a script. Which fields a verb uses: `id` (a control or command id), `number` (a row, a
/// count, 0 or 1, milliseconds, a button), `name` (a window class or box caption; none for "-") and `text`
/// (the rest of the line, with "\n" turned into a line break; for `window` and `box` none for "-").
struct Step {
    Verb verb = Verb::Close;
    int line = 0;        ///< the line number in the script, counted from 1
    std::string source;  ///< the line as written
    unsigned id = 0;
    unsigned long number = 0;
    std::optional<std::string> name;
    std::optional<std::string> text;
};

struct Script {
    std::vector<Step> steps;
    /// The first line that is not a step: its number, text and what is wrong with it.
    struct Error {
        int line = 0;
        std::string source;
        std::string what;
    };
    std::optional<Error> error;
};

/// Reads a whole script (UTF-8, one step a line, "#" starts a comment line, CR LF or LF). The steps are
/// checked before any runs, so a typo costs no waiting.
Script ParseScript(std::string_view utf8);

}  // namespace window_driver
