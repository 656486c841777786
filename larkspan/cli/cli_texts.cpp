#include "larkspan/cli/cli_texts.h"

#include <cstdlib>
#include <string_view>

namespace larkspan::cli {

namespace {

// The first variable that is set and not empty decides alone, even when it is not German: LC_ALL=C
// with LANG=de_DE.UTF-8 gives false.
bool localeIsGerman()
{
    // the POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the search goes on to the next name. The null test
        // must come first, as getenv returns null for a missing variable.
        if (value != nullptr && *value != '\0') {
            // Compares just the language part: "de_DE.UTF-8" is cut to "de". A value shorter than
            // two characters, such as "C", is compared whole.
            return std::string_view(value).substr(0, 2) == "de";
        }
    }
    return false;
}

}  // namespace

std::u16string causeText(Language language, LinkFailure cause)
{
    switch (cause) {
        case LinkFailure::None:
        case LinkFailure::Stopped:
            return {};
        case LinkFailure::LookupFailed:
            return std::u16string(text::kCauseLookupFailed.In(language));
        case LinkFailure::Refused:
            return std::u16string(text::kCauseRefused.In(language));
        case LinkFailure::Unreachable:
            return std::u16string(text::kCauseUnreachable.In(language));
        case LinkFailure::TimedOut:
            return std::u16string(text::kCauseTimedOut.In(language));
        case LinkFailure::ClosedByDevice:
            return std::u16string(text::kCauseClosedByDevice.In(language));
        case LinkFailure::Broken:
            return std::u16string(text::kCauseBroken.In(language));
    }
    return {};
}

Language chooseLanguage(std::string_view requested)
{
    if (!requested.empty()) {
        // An explicit request settles it without looking at the locale: "en" gives English even
        // under LANG=de_DE.UTF-8. The match is exact, so "DE" or "de_DE" would also give English.
        return requested == "de" ? Language::German : Language::English;
    }
    return localeIsGerman() ? Language::German : Language::English;
}

}  // namespace larkspan::cli
