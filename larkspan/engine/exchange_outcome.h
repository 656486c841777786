#pragma once

#include <cstddef>
#include <string>

#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/link_failure.h"

namespace larkspan {

/// How a command with the device ended, as the exchanges decided it; the window shows its boxes as always,
/// and a front end without boxes acts on this instead of on their texts.
enum class ExchangeResult {
    Done,       ///< logged in, disconnected, or the file went through
    Cancelled,  ///< the user said no to the file choice or the confirmation
    Failed,     ///< the file, the connection or the device failed
    Stopped,    ///< the user stopped the transfer
    Refused,    ///< the device refused: the login, or the mode it was asked for
};

struct ExchangeOutcome {
    ExchangeResult result = ExchangeResult::Failed;
    /// What the connection learned of its failure; None when the link was not what failed.
    LinkFailure cause = LinkFailure::None;
    /// File bytes moved as far as the last page went through (an upload's file, a download's records).
    size_t bytes = 0;
    /// The text and kind of the last box the command showed; empty when it showed none.
    std::u16string boxText;
    BoxKind boxKind = BoxKind::Notion;

    bool done() const { return result == ExchangeResult::Done; }
};

}  // namespace larkspan
