#pragma once

#include <windows.h>

namespace larkspan::win32 {

/// The About text's control in dialog 401.
inline constexpr int kAboutTextId = 1000;

/// Shows the About dialog (resource 401) modally; false when it cannot be shown.
bool showAboutDialog(HINSTANCE instance, HWND owner);

}  // namespace larkspan::win32
