#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The program's command line as UTF-8 texts, the program's name first. On Windows they come from the
/// wide-character command line, so that a path with any characters arrives whole; elsewhere they are `argv`.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

/// A Windows command line split into its arguments as Windows programs' start-up code splits it: blanks
/// separate, double quotes group, a backslash escapes only a double quote (2n backslashes before a quote
/// give n and the quote groups; 2n+1 give n and a literal quote), "" inside quotes is one literal quote.
/// The program's name, first, ends at the next blank or, when quoted, at the next quote.
std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line);

/// Utf8Arguments in the form main() and a command-line parser take.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);

    int Count() const { return static_cast<int>(m_pointers.size()) - 1; }
    /// argv-style pointers into the texts, ending with a null pointer; valid while this object lives.
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

/// Lets the console window show UTF-8 output as such (Windows); elsewhere the terminal already does.
void UseUtf8Console();

}  // namespace platform
