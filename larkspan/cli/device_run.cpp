#include "larkspan/cli/device_run.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/null_stream.h"
#include "larkspan/cli/stop_signal.h"
#include "larkspan/cli/trace_stream.h"
#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

namespace larkspan::cli {

DeviceResult runDevice(const RunPlan& plan, size_t index, const std::u16string& password,
                       const TerminalDeviceUi::ProgressCallback& onProgress, const SessionTimeouts& timeouts)
{
    const auto started = std::chrono::steady_clock::now();
    DeviceResult result;
    result.device = plan.devices[index];
    const std::u16string& file = plan.files[index];

    // the trace, when asked for; it never shows the password, in whichever form a line or the wire would
    // hold it; at -vv the bytes of the connection too (declared before the session, which reports to it)
    std::vector<std::string> secrets =
        plan.verbosity > 0 ? std::vector<std::string>{platform::Utf16ToUtf8(password),
                                                      platform::Utf16ToWindows1252(password).bytes}
                           : std::vector<std::string>{};
    std::unique_ptr<WireHexTrace> wireTrace;
    if (plan.verbosity > 1) {
        wireTrace = std::make_unique<WireHexTrace>(result.device.address(), secrets);
    }
    DeviceSession session(timeouts);
    if (wireTrace) {
        session.setWireObserver(wireTrace->observer());
    }
    LarkspanSettings settings = plan.settings;  // each device its own copy; never written
    std::unique_ptr<std::ostream> trace;
    if (plan.verbosity > 0) {
        trace = std::make_unique<TraceStream>(result.device.address(), std::move(secrets));
    } else {
        trace = std::make_unique<NullStream>();
    }
    std::ostream& diag = *trace;
    TerminalDeviceUi ui(result.device, password, file, onProgress);
    LarkspanExchanges exchanges(session, settings, plan.language, ui, diag);
    if (plan.uploadImage) {
        exchanges.setUploadImage(plan.uploadImage);
    }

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

    diag << "-> connect to " << result.device.address() << ", log in as " << result.device.login
         << " (password not shown)\n";
    const ExchangeOutcome login = exchanges.connectCommand();
    if (!login.done()) {
        diag << "<- login failed: " << platform::Utf16ToUtf8(errorText(login, larkspan::text(plan.language, kUnexpectedText))) << '\n';
        return finish(false, errorText(login, larkspan::text(plan.language, kUnexpectedText)), login.cause);
    }
    diag << "<- logged in\n";
    if (plan.dryRun) {
        // the preflight ends here: the device was reached and took the credentials; no mode is asked for
        diag << "-> close (dry run)\n";
        result.dryRun = true;
        return finish(true, {});
    }
    // a stop during the login ends here, before any transfer starts
    if (stopSignalled()) {
        return finish(false, std::u16string(text::kStopped.In(plan.language)), LinkFailure::Stopped);
    }
    diag << "-> " << (plan.command == Command::Upload ? "upload" : "download") << " starts\n";
    const ExchangeOutcome transfer = plan.command == Command::Upload ? exchanges.upload() : exchanges.download();
    diag << "<- " << (plan.command == Command::Upload ? "upload" : "download") << " ended: "
         << (transfer.done() ? "done" : "failed") << ", " << transfer.bytes << " bytes\n";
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
