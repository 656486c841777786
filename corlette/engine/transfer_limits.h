#pragma once

#include <chrono>
#include <cstdint>

namespace corlette {

/// The bounds a controller's transfers keep, fixed when the controller is made. The defaults are the
/// program's; a test gives shorter ones to reach a bound quickly.
struct TransferLimits {
    /// How long a readout waits for "Make beendet".
    std::chrono::milliseconds makeReadyTimeout{20000};
    /// The most bytes a readout takes from the device, far above any flash of the devices. A device that
    /// sends past it is stopped with an error.
    std::uint64_t readoutLimitBytes = std::uint64_t{16} * 1024 * 1024;
    /// The span over which a readout's stream must bring at least a tenth of what the line carries. A device
    /// that sends slower than that is stopped with an error.
    std::chrono::milliseconds readoutRateWindow{10000};
};

}  // namespace corlette
