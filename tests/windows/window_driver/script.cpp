/*
 * Turns the text of a script into a list of steps, or into the first error found. ParseScript cuts
 * the text into lines and looks up the first word in kSignatures; ParseArguments then walks that
 * entry's argument letters, taking words off the line with TakeWord and storing them in the Step.
 * Nothing is run here: the caller has to look at the error before using the steps, because those
 * read before a bad line stay in the list.
 */
#include "tests/windows/window_driver/script.h"

#include <array>
#include <charconv>

namespace window_driver {

namespace {

// Argument kinds, one letter each: i an id, n a number, b 0 or 1, c a class or caption ("-" for any, one
// word or in double quotes), t the rest of the line, a the rest of the line or "-" for any.
struct Signature {
    std::string_view word;
    Verb verb;
    // One letter per argument, in the order they stand on the line. A 't' or 'a' has to be the
    // last letter, since it takes everything that is left and ends the parsing.
    std::string_view arguments;
};

// A new verb needs an entry here as well as in Verb and in the driver's Carry; a word without an
// entry is reported as an unknown command.
constexpr std::array kSignatures{
    Signature{"window", Verb::Window, "ca"},       Signature{"text", Verb::Text, "it"},
    Signature{"row", Verb::Row, "in"},             Signature{"click", Verb::Click, "i"},
    Signature{"command", Verb::Command, "i"},      Signature{"syscommand", Verb::SysCommand, "i"},
    Signature{"close", Verb::Close, ""},           Signature{"expect", Verb::Expect, "it"},
    Signature{"expect-contains", Verb::ExpectContains, "it"},
    Signature{"expect-enabled", Verb::ExpectEnabled, "ib"},
    Signature{"expect-visible", Verb::ExpectVisible, "ib"},
    Signature{"expect-row", Verb::ExpectRow, "in"}, Signature{"expect-rows", Verb::ExpectRows, "in"},
    Signature{"expect-progress", Verb::ExpectProgress, "in"},
    Signature{"read", Verb::Read, "i"},            Signature{"box", Verb::Box, "ca"},
    Signature{"answer", Verb::Answer, "n"},        Signature{"no-box", Verb::NoBox, "n"},
    Signature{"file", Verb::File, "t"},            Signature{"caption", Verb::Caption, "t"},
    Signature{"gone", Verb::Gone, ""},             Signature{"back", Verb::Back, ""},
    Signature{"timeout", Verb::Timeout, "n"},
    Signature{"fits", Verb::Fits, ""},             Signature{"fits-text", Verb::FitsText, ""},
    Signature{"dpi-changed", Verb::DpiChanged, "n"},
};

// Only "\n" and "\\" are escapes; a backslash before another character stays as it is. In a path,
// "C:\temp" is unchanged, but "C:\new" would turn into "C:", a line break and "ew", so it has to
// be written "C:\\new".
std::string Unescape(std::string_view text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            plain += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// Accepts decimal or 0x hex up to `limit`, so "0x10" gives 16. `value` may be used only when the
// result is true.
bool ParseNumber(std::string_view word, unsigned long limit, unsigned long& value)
{
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    if (word.empty()) {
        return false;
    }
    // from_chars takes no sign and no leading space and reports overflow; comparing `end` refuses
    // leftovers such as the "x" in "12x" or in a bare "0x".
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return problem == std::errc() && end == word.data() + word.size() && value <= limit;
}

/// Takes one word (or a text in double quotes) off the front of `rest`.
std::optional<std::string> TakeWord(std::string_view& rest)
{
    if (rest.empty()) {
        return std::nullopt;
    }
    std::string_view word;
    if (rest.front() == '"') {
        // A quoted text has no escape for a quote inside it: the next quote closes it, and without
        // one the argument counts as missing.
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        word = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
    } else {
        const size_t space = rest.find(' ');
        word = rest.substr(0, space);
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
    }
    // Exactly one space is taken as the separator. With two, the next word comes out empty, so
    // "click  5" is refused as having no control id. A closing quote followed directly by another
    // character is refused as well.
    if (!rest.empty()) {
        if (rest.front() != ' ') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
    }
    return std::string(word);
}

/// Fills `step` from the arguments in `rest`; an empty text when all is well, else what is wrong.
std::string ParseArguments(std::string_view kinds, std::string_view rest, Step& step)
{
    for (const char kind : kinds) {
        if (kind == 't' || kind == 'a') {
            if (kind == 'a' && rest == "-") {
                step.text.reset();
            } else {
                // An empty rest is a valid text: "expect 1000" waits for an empty control, and a
                // `window` step without a caption wants an empty caption, whereas "-" accepts any.
                step.text = Unescape(rest);
            }
            return {};
        }
        const std::optional<std::string> word = TakeWord(rest);
        if (!word) {
            return "an argument is missing";
        }
        unsigned long value = 0;
        switch (kind) {
        case 'i':
            if (!ParseNumber(*word, 0xFFFF, value)) {
                return "\"" + *word + "\" is no control id (0 to 65535)";
            }
            step.id = static_cast<unsigned>(value);
            break;
        case 'n':
            if (!ParseNumber(*word, 100000000, value)) {
                return "\"" + *word + "\" is no number";
            }
            step.number = value;
            break;
        // Shares `number` with the 'n' arguments, so a signature can hold only one of the two.
        case 'b':
            if (*word != "0" && *word != "1") {
                return "\"" + *word + "\" is neither 0 nor 1";
            }
            step.number = *word == "1" ? 1 : 0;
            break;
        default:  // 'c'
            if (*word != "-") {
                // For "-" the name stays unset, which the driver takes as any. The quotes are
                // already gone here, so a quoted "-" means the same.
                step.name = *word;
            }
            break;
        }
    }
    if (!rest.empty()) {
        return "too many arguments";
    }
    return {};
}

}  // namespace

Script ParseScript(std::string_view utf8)
{
    Script script;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);  // a byte order mark some editors write
    }
    int number = 0;
    while (!utf8.empty()) {
        // Counts blank and comment lines too, so that the number matches what an editor shows.
        ++number;
        const size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        // The last line may lack its line break; then everything left is consumed and the loop
        // ends.
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The '#' has to be the first character. A line indented with spaces is not skipped; its
        // first word is empty and so unknown.
        if (line.find_first_not_of(' ') == std::string_view::npos || line.front() == '#') {
            continue;
        }
        Step step;
        step.line = number;
        step.source = std::string(line);
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        const Signature* signature = nullptr;
        for (const Signature& candidate : kSignatures) {
            // Compares the whole word, so "fits" does not match "fits-text".
            if (candidate.word == word) {
                signature = &candidate;
            }
        }
        std::string problem;
        if (signature == nullptr) {
            problem = "unknown command";
        } else {
            step.verb = signature->verb;
            problem = ParseArguments(signature->arguments, rest, step);
        }
        if (!problem.empty()) {
            // Reading stops at the first bad line, so later mistakes show up only once this one is
            // corrected.
            script.error = Script::Error{number, std::string(line), problem};
            return script;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

}  // namespace window_driver
