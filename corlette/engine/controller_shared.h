#pragma once

#include "corlette/engine/corlette_dlg.h"

namespace corlette {

/// The state the controller shares with its workers, for the workers' code in the engine and the transfer.
inline ControllerState& Shared(CCorletteDlg& dlg)
{
    return ControllerInternals::State(dlg);
}

inline const ControllerState& Shared(const CCorletteDlg& dlg)
{
    return ControllerInternals::State(dlg);
}

}  // namespace corlette
