#include "corlette/transfer/transfer_threads.h"

namespace corlette {

TransferThreads FirmwareTransfers()
{
    return {&LoadToFlashThread, &ReadoutThread, &VerifyThread};
}

CCorletteDlg::CCorletteDlg(DialogControls& ui, ProfileSettings& profile)
    : CCorletteDlg(ui, profile, FirmwareTransfers())
{
}

}  // namespace corlette
