#pragma once

#include "corlette/engine/corlette_dlg.h"

namespace corlette {

// The transfers' worker entry points, each taking the controller as its only argument.
void LoadToFlashThread(CCorletteDlg& dlg);
void ReadoutThread(CCorletteDlg& dlg);
void VerifyThread(CCorletteDlg& dlg);

/// The three above, as the controller is handed them.
TransferThreads FirmwareTransfers();

}  // namespace corlette
