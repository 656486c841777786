#pragma once

#include <chrono>

namespace larkspan {

/// Every wait of an exchange with the device, in one place. An expired wait counts as a failed read.
struct SessionTimeouts {
    /// TCP connect to a device on the LAN ...
    std::chrono::milliseconds connect{5000};
    /// ... plus this much for the host name look-up before it.
    std::chrono::milliseconds lookup{2000};
    /// Any single reply of the device: login texts, mode reply, page acknowledgement; a download page must be
    /// whole within it.
    std::chrono::milliseconds reply{10000};
    /// The end acknowledgement: the device may first commit the image to its flash.
    std::chrono::milliseconds endAck{30000};
    /// The rest of a device text that arrived only in part.
    std::chrono::milliseconds fragment{1000};
    /// Sending one message.
    std::chrono::milliseconds send{10000};
    /// Length of one slice of a wait; the window handles its events between slices.
    std::chrono::milliseconds slice{15};
};

}  // namespace larkspan
