#pragma once

#include "corlette/engine/corlette_dlg.h"

namespace corlette {

/// The controller's own tests drive its timer and handlers one call at a time and read and set the state it
/// shares with its workers, to check the order of the hand-overs between ticks, which the engine's commands
/// run as a whole. Every other test goes through `CorletteEngine` or `DialogHost`.
struct ControllerProbe {
    static ControllerState& State(CCorletteDlg& dlg) { return dlg; }
    static void Timer(CCorletteDlg& dlg, int id) { dlg.OnTimer(id); }
    static bool InitDialog(CCorletteDlg& dlg) { return dlg.OnInitDialog(); }
    static void ShowWindow(CCorletteDlg& dlg, bool visible, int status) { dlg.OnShowWindow(visible, status); }
    static void Run(CCorletteDlg& dlg, DialogCommand command) { dlg.Run(command); }
    static bool RefuseEndDuringTransfer(CCorletteDlg& dlg) { return dlg.RefuseEndDuringTransfer(); }
    static bool RefuseCloseDuringTransfer(CCorletteDlg& dlg) { return dlg.RefuseCloseDuringTransfer(); }
    static void ChooseAutoLoadFile(CCorletteDlg& dlg) { dlg.ChooseAutoLoadFile(); }
    static void ChooseReadoutFile(CCorletteDlg& dlg) { dlg.ChooseReadoutFile(); }
    static void PortLost(CCorletteDlg& dlg) { dlg.OnPortLost(); }
    static bool WatchForLostPort(CCorletteDlg& dlg) { return dlg.WatchForLostPort(); }
};

/// The state `dlg` shares with its workers.
inline ControllerState& ControllerStateOf(CCorletteDlg& dlg)
{
    return ControllerProbe::State(dlg);
}

}  // namespace corlette
