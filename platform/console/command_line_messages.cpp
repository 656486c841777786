/*
 * Turns the exception with which CLI11 stops a parse into the texts and exit code a tool ends
 * with. EndOfParse lets CLI11 itself print a stop that counts as success and hands any other to
 * ProblemText, which looks first for unread arguments and then takes CLI11's English message apart
 * by its fixed phrases. The pieces go into a bilingual sentence, followed by the command whose
 * help to read. Those phrases must match CLI11's wording exactly; a message that matches none is
 * quoted in a general sentence. LanguageOfArguments works on the raw arguments, independently of
 * the parser.
 */
#include "platform/console/command_line_messages.h"

#include <sstream>
#include <string_view>
#include <vector>

#include "platform/console/command_line_texts.h"
#include "platform/text/text.h"

namespace platform {

namespace {

namespace text = command_line_text;

std::u16string U16(std::string_view bytes)
{
    return Utf8ToUtf16(bytes);
}

// substr stops at the end of the text, so a text shorter than `start` just compares unequal.
bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

/// "NAME: rest" as CLI11 writes a message about one option; the name is empty when the message has none.
struct NamedMessage {
    std::string name;
    std::string rest;
};

// Splits at the first ": " only: "--jobs: Value 0 not in range 1 to 256" gives "--jobs" and "Value
// 0 not in range 1 to 256". Without a separator, or with one at the very start, the whole message
// becomes the rest.
NamedMessage SplitName(const std::string& message)
{
    const size_t colon = message.find(": ");
    if (colon == std::string::npos || colon == 0) {
        return {{}, message};
    }
    return {message.substr(0, colon), message.substr(colon + 2)};
}

/// The words between `before` and `after` in `text`, or nothing when the text is not of that form.
std::optional<std::string> Between(const std::string& text, std::string_view before, std::string_view after)
{
    // An empty `before` is found at 0 and so stands for the start of the text, as an empty `after`
    // stands for its end.
    const size_t start = text.find(before);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const size_t from = start + before.size();
    // The search begins behind `before`, so an `after` that occurs earlier does not count and the
    // length below cannot go negative.
    const size_t end = after.empty() ? text.size() : text.find(after, from);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return text.substr(from, end - from);
}

/// The deepest command that the command line named: its help is the one to point to.
const CLI::App* ChosenCommand(const CLI::App& app)
{
    const CLI::App* chosen = &app;
    for (;;) {
        // The filter keeps the subcommands this parse reached; if there are several on one level,
        // the first is followed.
        const std::vector<const CLI::App*> parsed = chosen->get_subcommands(
            [](const CLI::App* command) { return command->parsed(); });
        if (parsed.empty()) {
            return chosen;
        }
        chosen = parsed.front();
    }
}

// Climbs from the command to `app`, so each name is inserted at the front: "add" below "user" in
// "tool" gives "tool user add". When `command` is `app` itself, its name alone remains.
std::string CommandPath(const CLI::App& app, const CLI::App* command)
{
    std::string path = app.get_name();
    std::vector<std::string> names;
    for (const CLI::App* at = command; at != nullptr && at != &app; at = at->get_parent()) {
        names.insert(names.begin(), at->get_name());
    }
    for (const std::string& name : names) {
        path += ' ' + name;
    }
    return path;
}

/// What CLI11 left unread: an option nobody knows, or an argument too many.
std::optional<std::u16string> LeftoverText(const CLI::App& app, Language language)
{
    // `true` makes CLI11 include what the subcommands left unread.
    std::vector<std::string> left = app.remaining(true);
    for (const std::string& arg : left) {
        // The whole list is searched for options before a plain argument is considered: of "extra
        // --foo", "--foo" is reported. A lone "-" counts as an argument, and "--" as neither.
        if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            // "--foo=3" is reported as "--foo"; without "=", find gives npos and substr keeps
            // everything.
            const size_t equals = arg.find('=');
            return FormatText(text::kUnknownOption.In(language), {U16(arg.substr(0, equals))});
        }
    }
    for (const std::string& arg : left) {
        if (arg != "--") {
            return FormatText(text::kUnexpectedArgument.In(language), {U16(arg)});
        }
    }
    return std::nullopt;
}

std::u16string CommandNames(const CLI::App& command)
{
    std::u16string names;
    // The filter accepts each subcommand, because without one CLI11 returns only those that were
    // parsed.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? u"" : u", ") + U16(sub->get_name());
    }
    return names;
}

/// CLI11's message about `error` as a sentence of this tool.
std::u16string ProblemText(const CLI::App& app, const CLI::ParseError& error, Language language)
{
    if (std::optional<std::u16string> leftover = LeftoverText(app, language)) {
        return *leftover;
    }
    const std::string message = error.what();
    const std::string kind = error.get_name();
    const NamedMessage named = SplitName(message);
    const std::u16string name = U16(named.name);
    // The blocks below test the error's kind first and its wording second; a required, conversion,
    // mismatch, excludes or requires error with unfamiliar wording drops through to kOther at the
    // end.
    if (kind == "RequiredError") {
        // The names listed are those of the deepest command reached, as that is the one still
        // lacking a subcommand.
        if (StartsWith(message, "A subcommand")) {
            return FormatText(text::kCommandMissing.In(language), {CommandNames(*ChosenCommand(app))});
        }
        if (const auto option = Between(message, "", " is required")) {
            return FormatText(text::kRequired.In(language), {U16(*option)});
        }
    }
    if (kind == "ValidationError" && !named.name.empty()) {
        // "Value 0 not in range 1 to 256"
        if (const auto value = Between(named.rest, "Value ", " not in range ")) {
            if (const auto low = Between(named.rest, " not in range ", " to ")) {
                if (const auto high = Between(named.rest, " to ", "")) {
                    return FormatText(text::kNumberRange.In(language), {name, U16(*low), U16(*high), U16(*value)});
                }
            }
        }
        // "x not in {de,en}"
        const size_t in = named.rest.find(" not in {");
        if (in != std::string::npos && named.rest.back() == '}') {
            // 9 is the length of " not in {", and 10 adds the closing brace. In "x not in {de,en}"
            // `in` is 1 and the size 16, so 5 characters from position 10 give "de,en", which the
            // loop turns into "de|en".
            std::string choices = named.rest.substr(in + 9, named.rest.size() - in - 10);
            std::string spaced;
            for (const char c : choices) {
                spaced += c == ',' ? std::string("|") : std::string(1, c);
            }
            return FormatText(text::kNotAChoice.In(language), {name, U16(spaced), U16(named.rest.substr(0, in))});
        }
        return FormatText(text::kValueInvalid.In(language), {name, U16(named.rest)});
    }
    if (kind == "ConversionError") {
        // "The value x is not an allowed value for --jobs", "Could not convert: --jobs = x"
        if (const auto value = Between(message, "The value ", " is not an allowed value for ")) {
            const auto option = Between(message, " is not an allowed value for ", "");
            return FormatText(text::kNotANumber.In(language), {U16(option.value_or("")), U16(*value)});
        }
        if (const auto option = Between(message, "Could not convert: ", " = ")) {
            const auto value = Between(message, " = ", "");
            return FormatText(text::kNotANumber.In(language), {U16(*option), U16(value.value_or(""))});
        }
    }
    if (kind == "ArgumentMismatch" && !named.name.empty()) {
        // The comparison depends on letter case: CLI11 writes "At Most" but "At least".
        if (StartsWith(named.rest, "At Most ")) {
            return FormatText(text::kGivenTwice.In(language), {name});
        }
        if (named.rest.find(" missing") != std::string::npos || StartsWith(named.rest, "At least ")) {
            return FormatText(text::kValueMissing.In(language), {name});
        }
    }
    if (kind == "ExcludesError") {
        if (const auto first = Between(message, "", " excludes ")) {
            // The second Between can be dereferenced unchecked: " excludes " was just found, and
            // an empty `after` cannot fail.
            return FormatText(text::kExcludes.In(language), {U16(*first), U16(*Between(message, " excludes ", ""))});
        }
    }
    if (kind == "RequiresError") {
        if (const auto first = Between(message, "", " requires ")) {
            return FormatText(text::kRequires.In(language), {U16(*first), U16(*Between(message, " requires ", ""))});
        }
    }
    return FormatText(text::kOther.In(language), {U16(message)});
}

}  // namespace

CommandLineEnd EndOfParse(const CLI::App& app, const CLI::ParseError& error, Language language)
{
    CommandLineEnd end;
    // `exitCode` keeps its default of 0 on this path.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        // help and version: CLI11 knows how to print them
        std::ostringstream out;
        std::ostringstream err;
        app.exit(error, out, err);
        end.out = out.str();
        end.err = err.str();
        return end;
    }
    const std::string tool = app.get_name();
    // Put together, this reads "tool: unknown option --foo; see tool add --help".
    const std::u16string line = U16(tool + ": ") + ProblemText(app, error, language) +
                                FormatText(text::kSeeHelp.In(language), {U16(CommandPath(app, ChosenCommand(app)))}) +
                                u"\n";
    end.exitCode = 2;
    end.err = Utf16ToUtf8(line);
    return end;
}

Language LanguageOfArguments(int argc, const char* const* argv, Language otherwise)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view value;
        // A "--lang" at the very end has no value to look at and is passed over.
        if (arg == "--lang" && i + 1 < argc) {
            value = argv[i + 1];
        } else if (StartsWith(arg, "--lang=")) {
            value = arg.substr(7);
        } else {
            continue;
        }
        // The first value that is "de" or "en" decides; with another value the search goes on to
        // later arguments.
        if (value == "de") {
            return Language::German;
        }
        if (value == "en") {
            return Language::English;
        }
    }
    return otherwise;
}

}  // namespace platform
