#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "platform/text/bilingual.h"

namespace platform {

/// How a command-line tool ends when its parser stops it: what goes to standard output and to standard error
/// (UTF-8), and the exit code.
struct CommandLineEnd {
    int exitCode = 0;
    std::string out;
    std::string err;
};

/// Help and version go to standard output with 0. Every other parser stop becomes one line on standard error
/// that starts with the tool's name, says in a sentence what is wrong with the command line and where help
/// is, with 2. An option the tool does not know is named as such even where CLI11 stopped at something else
/// first (a missing command, a missing argument).
CommandLineEnd EndOfParse(const CLI::App& app, const CLI::ParseError& error, Language language);

/// The language `--lang de|en` (or `--lang=…`) asks for among the arguments, else `otherwise`: the parser's
/// own messages are in the user's language even when the parse stopped before `--lang` was read.
Language LanguageOfArguments(int argc, const char* const* argv, Language otherwise);

}  // namespace platform
