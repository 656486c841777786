#pragma once

#include "platform/text/bilingual.h"

// The texts that name the user's shell: examples, quoting, variables, signals. One file per system
// (shell_texts_posix.cpp: sh and bash; shell_texts_win32.cpp: cmd and PowerShell).
namespace larkspan::cli {

/// The end of --help: examples, shortest first, and what the options do, as typed into this system's shell.
extern const char* const kHelpFooter;

/// Why a host that still holds quotes is refused, and how this system's shell passes one.
extern const platform::Bilingual kQuotedHost;

}  // namespace larkspan::cli
