#pragma once

#include <windows.h>

#include <string>

namespace corlette::win32 {

/// Runs the Info dialog (template 100) modally, owned by `owner`, with `deviceText` as its device line.
/// True when it was left by OK, false for Esc or the close box.
bool RunInfoDialog(HWND owner, const std::u16string& deviceText);

}  // namespace corlette::win32
