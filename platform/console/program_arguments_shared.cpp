/*
 * Keeps the argument texts and an argv-style array of pointers into them side by side, and splits
 * a Windows command line by text work alone, without a system call. The splitter walks the line
 * once with one index: the program's name first, then one argument for each round of the outer
 * loop.
 */
#include "platform/console/program_arguments.h"

namespace platform {

ProgramArguments::ProgramArguments(int argc, char** argv) : m_texts(Utf8Arguments(argc, argv))
{
    for (std::string& text : m_texts) {
        // Taken only when m_texts is complete: a vector that still grew could move its strings and
        // leave these pointers dangling.
        m_pointers.push_back(text.data());
    }
    m_pointers.push_back(nullptr);
}

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

}  // namespace

std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    // the program's name: no escapes
    std::u16string name;
    if (i < line.size() && line[i] == u'"') {
        const std::size_t end = line.find(u'"', i + 1);
        name = line.substr(i + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - i - 1);
        i = end == std::u16string_view::npos ? line.size() : end + 1;
    }
    while (i < line.size() && !IsBlank(line[i])) {
        name += line[i++];
    }
    arguments.push_back(std::move(name));
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::u16string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (line[i] == u'\\') {
                std::size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++backslashes;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote. Two give
                // one backslash, and the quote stays at i for the next round, which toggles
                // quoted.
                if (i < line.size() && line[i] == u'"') {
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        argument += u'"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, u'\\');
                }
                continue;
            }
            if (line[i] == u'"') {
                // "a""b" thus gives a"b, still inside the quotes.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += line[i++];
        }
        // A bare "" ends up here with an empty text, so empty arguments are kept.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace platform
