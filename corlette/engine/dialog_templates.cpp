/*
 * Describes the main dialog and the Info dialog as constant tables and hands them out by
 * reference, together with the names for the device list. Each table row gives a control's id,
 * kind, German caption and rectangle. Some captions are empty because their content arrives while
 * the program runs, as for the status line and the two firmware panels.
 */
#include "corlette/engine/dialog_templates.h"

#include "corlette/engine/control_ids.h"

namespace corlette {

namespace {

using K = ControlKind;

// Template order; x, y, width, height in dialog units.
constexpr ControlTemplate kMainControls[] = {
    {kIdPortList, K::ComboBox, u"", 18, 67, 49, 30, true, true},
    {kIdPathLabel, K::StaticLeft, u"Pfad:", 17, 119, 18, 8, true, true},
    {kIdPathLine, K::StaticLeft, u"keine Datei spezifiziert (Auto-Load aus)", 41, 119, 201, 8, true, true},
    {kIdAutoLoadFrame, K::GroupBox, u"Automatisches Dateiladen", 7, 104, 243, 58, true, true},
    {kIdAutoLoadOn, K::PushButton, u"Auto-Load an", 53, 136, 57, 16, true, true},
    {kIdAutoLoadOff, K::PushButton, u"Auto-Load aus", 139, 136, 57, 16, true, true},
    {kIdStatic, K::GroupBox, u"Status", 7, 40, 243, 51, true, true},
    {kIdStatusLine, K::StaticCentre, u"", 72, 55, 170, 8, true, true},
    {kIdProgress, K::ProgressBar, u"", 75, 67, 164, 12, true, true},
    {kIdStatic, K::GroupBox, u"Firmware", 7, 175, 243, 109, true, true},
    {kIdRightPanel, K::StaticLeft, u"", 145, 191, 100, 50, true, true},
    {kIdLeftPanel, K::StaticLeft, u"", 16, 191, 100, 50, true, true},
    {kIdFirmwareToFile, K::PushButton, u"Firmware -> Datei", 21, 261, 77, 16, false, false},
    {kIdCompareToFile, K::PushButton, u"mit Datei vergleichen", 152, 261, 77, 16, true, false},
    {kIdHelp, K::PushButton, u"Hilfe...", 21, 292, 50, 16, true, true},
    {kIdInfo, K::PushButton, u"Info...", 100, 292, 50, 16, true, true},
    {kIdQuit, K::PushButton, u"Beenden", 179, 292, 50, 16, true, true},
    {kIdUpdateResultLine, K::StaticCentre, u"", 9, 245, 239, 8, true, true},
    {kIdDiagnosticLine, K::StaticCentre, u"X", 75, 81, 164, 8, false, true},
    {kIdDeviceLabel, K::StaticCentre, u"Gerät:", 41, 17, 30, 8, true, true},
    {kIdDeviceList, K::ComboBox, u"", 76, 15, 107, 30, true, true},
    {kIdDisconnect, K::PushButton, u"Trennen", 193, 13, 40, 16, true, false},
    {kIdStopStart, K::PushButton, u"Stop", 9, 13, 27, 16, false, true},
    {kIdPortLabel, K::StaticLeft, u"Port:", 30, 55, 17, 8, true, true},
};

// Rectangles must stay within the dialog's 223 by 134 units; the device line, for example, ends at
// 40 + 111 = 151 across and 56 + 50 = 106 down. Three rows share kIdStatic, so only the OK button
// and the device line can be told apart by id.
constexpr ControlTemplate kInfoControls[] = {
    {kIdStatic, K::StaticIcon, u"", 11, 14, 20, 20, true, true},
    {kIdStatic, K::StaticLeftNoPrefix, u"Bootloader-Software für QV-Geräte\rVersion 1.23", 40, 10, 119, 18, true, true},
    {kIdStatic, K::StaticLeft, u"Copyright (C) Quorvane", 40, 29, 119, 8, true, true},
    {kIdOk, K::DefaultPushButton, u"OK", 166, 15, 50, 16, true, true},
    {kIdAboutDeviceLine, K::StaticLeft, u"", 40, 56, 111, 50, true, true},
};

}  // namespace

const DialogTemplate& MainDialogTemplate()
{
    // Built on the first call and kept until the program ends, so every caller gets the same
    // object and may hold on to the reference.
    static const DialogTemplate dialog{u"Bootloader-Software für QV-Geräte", 258, 316, kMainControls};
    return dialog;
}

const DialogTemplate& InfoDialogTemplate()
{
    static const DialogTemplate dialog{u"Info", 223, 134, kInfoControls};
    return dialog;
}

// The order carries meaning: the engine tells the device kind by row index, with row 0 for the
// PIC32 device, so these names must not be sorted or shuffled.
std::span<const char16_t* const> DeviceListRows()
{
    return kDeviceRowNames;
}

}  // namespace corlette
