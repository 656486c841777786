#include "larkspan/cli/device_run.h"

#include <chrono>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/null_stream.h"
#include "larkspan/cli/stop_signal.h"
#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"

namespace larkspan::cli {

DeviceResult runDevice(const RunPlan& plan, size_t index, const std::u16string& password,
                       const TerminalDeviceUi::ProgressCallback& onProgress, const SessionTimeouts& timeouts)
{
    const auto started = std::chrono::steady_clock::now();
    DeviceResult result;
    result.device = plan.devices[index];
    const std::u16string& file = plan.files[index];

    DeviceSession session(timeouts);
    LarkspanSettings settings = plan.settings;  // each device its own copy; never written
    NullStream diag;
    TerminalDeviceUi ui(result.device, password, file, onProgress);
    LarkspanExchanges exchanges(session, settings, plan.language, ui, diag);

    const auto finish = [&](bool ok, std::u16string error, LinkFailure cause = LinkFailure::None, size_t bytes = 0) {
        session.closeDevice();
        result.ok = ok;
        result.error = std::move(error);
        result.cause = ok ? LinkFailure::None : cause;
        result.bytes = bytes;
        result.pages = ui.pages();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    };
    // the box the window would have shown says what went wrong; `otherwise` where the exchange showed none
    const auto errorText = [](const ExchangeOutcome& outcome, std::u16string otherwise) {
        return outcome.boxText.empty() ? otherwise : outcome.boxText;
    };

    const ExchangeOutcome login = exchanges.connectCommand();
    if (!login.done()) {
        return finish(false, errorText(login, larkspan::text(plan.language, kUnexpectedText)), login.cause);
    }
    // a stop during the login ends here, before any transfer starts
    if (stopSignalled()) {
        return finish(false, std::u16string(text::kStopped.In(plan.language)), LinkFailure::Stopped);
    }
    const ExchangeOutcome transfer = plan.command == Command::Upload ? exchanges.upload() : exchanges.download();
    if (!transfer.done()) {
        return finish(false, errorText(transfer, std::u16string(text::kTransferNotEnded.In(plan.language))),
                      transfer.cause, transfer.bytes);
    }
    if (plan.command == Command::Download) {
        result.file = file;
        result.fileDigest = digestOfFile(file);
    }
    return finish(true, {}, LinkFailure::None, transfer.bytes);
}

}  // namespace larkspan::cli
