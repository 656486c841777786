#pragma once

#include <windows.h>

namespace larkspan::win32 {

/// The DPI of the screen the system draws for when a window's own is not known yet (the system DPI).
int systemDpi();

/// The DPI `window` is drawn at: that of its monitor (GetDpiForWindow, Windows 10 1607 and later), else the
/// system DPI.
int windowDpi(HWND window);

/// The system's default GUI font at `dpi`: the stock font itself at the system DPI, else a new font of its
/// face with its height scaled (the caller deletes it; `created` says whether it must).
HFONT guiFontAtDpi(int dpi, bool& created);

}  // namespace larkspan::win32
