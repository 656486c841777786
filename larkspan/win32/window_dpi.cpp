#include "larkspan/win32/window_dpi.h"

namespace larkspan::win32 {

namespace {

// Windows before 10 1607 (and older Wine) lack these: they are looked up at run time
using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();

template <typename Function>
Function user32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC found = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
    // through the function type that converts to every other without a warning
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

int screenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int systemDpi()
{
    static const auto forSystem = user32Function<DpiForSystem>("GetDpiForSystem");
    const UINT dpi = forSystem != nullptr ? forSystem() : 0;
    return dpi > 0 ? static_cast<int>(dpi) : screenDpi();
}

int windowDpi(HWND window)
{
    static const auto forWindow = user32Function<DpiForWindow>("GetDpiForWindow");
    const UINT dpi = forWindow != nullptr && window != nullptr ? forWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : systemDpi();
}

HFONT guiFontAtDpi(int dpi, bool& created)
{
    const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    created = false;
    const int made = systemDpi();
    LOGFONTW face{};
    if (dpi == made || GetObjectW(stock, sizeof(face), &face) != sizeof(face)) {
        return stock;
    }
    // the stock font was made for the system DPI
    face.lfHeight = MulDiv(face.lfHeight, dpi, made);
    HFONT scaled = CreateFontIndirectW(&face);
    if (scaled == nullptr) {
        return stock;
    }
    created = true;
    return scaled;
}

}  // namespace larkspan::win32
