#pragma once

#include <optional>
#include <string>

#include "larkspan/cli/cli_texts.h"

namespace larkspan::cli {

struct PasswordOutcome {
    std::optional<std::u16string> password;
    /// Why there is none (a usage error), already in the user's language; empty after Ctrl+C at the prompt.
    std::u16string problem;
    bool interrupted = false;
};

/// The password from the first line of `passwordFile` (line end not included), else from the environment
/// variable LARKSPAN_PASSWORD, else from a prompt without echo when standard input is a terminal. Never
/// from the command line, and never printed.
PasswordOutcome obtainPassword(const std::optional<std::string>& passwordFile, Language language);

}  // namespace larkspan::cli
