#pragma once

// window-driver-probe.dll: what the driver learns inside the driven program, where the program's fonts and
// settings can be reached (another process cannot measure with a font it does not own). The driver hooks the
// window's thread with ProbeHook (WH_CALLWNDPROC) and sends it kFitMessage with its own process id; the hook
// writes its report into the driver's shared memory kFitReportName + that id before the window sees the
// message.
//
// The report, UTF-8, one line each, ended by a NUL:
//   awareness DPIAWARENESS|DPIAWARE         the program's manifest settings ("-" where there is none)
//   fits ID WxH in CWxCH: TEXT              a static's text measured with its font, and its client size
//   CUT ID WxH in CWxCH: TEXT               a static whose text does not fit
//   OFF ID WxH in CWxCH at X,Y outside the window's WxH: TEXT
//                                           one whose text fits but that lies beyond the window's client
//                                           area (a window bigger than the screen is cut by its edges)
// A static as tall as one line is measured on one line (GetTextExtentPoint32); a taller one with its words
// wrapped in its width, as it draws them.

namespace window_driver {

inline constexpr const wchar_t* kFitMessage = L"QvWindowDriverFitCheck";
inline constexpr const wchar_t* kFitReportName = L"Local\\QvWindowDriverFit-";
inline constexpr unsigned long kFitReportBytes = 256 * 1024;

}  // namespace window_driver
