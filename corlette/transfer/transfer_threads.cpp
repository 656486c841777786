#include "corlette/transfer/transfer_threads.h"

namespace corlette {

TransferThreads FirmwareTransfers()
{
    return {&LoadToFlashThread, &ReadoutThread, &VerifyThread};
}

}  // namespace corlette
