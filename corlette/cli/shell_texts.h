#pragma once

// The texts that name the system's ports and shell: examples, line continuations, signals. One file per system
// (shell_texts_posix.cpp: ttyUSB ports and sh; shell_texts_win32.cpp: COM ports, cmd and PowerShell).
namespace corlette::cli {

/// The end of --help: examples, shortest first, the waits, the outputs and the exit codes.
extern const char* const kHelpFooter;

/// What --port takes, with this system's port names.
extern const char* const kPortOptionHelp;

}  // namespace corlette::cli
