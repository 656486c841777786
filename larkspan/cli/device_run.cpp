#include "larkspan/cli/device_run.h"

#include <chrono>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/null_stream.h"
#include "larkspan/cli/stop_signal.h"
#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"

namespace larkspan::cli {

DeviceResult runDevice(const RunPlan& plan, size_t index, const QString& password,
                       const TerminalDeviceUi::ProgressCallback& onProgress, const SessionTimeouts& timeouts)
{
    const auto started = std::chrono::steady_clock::now();
    DeviceResult result;
    result.device = plan.devices[index];
    const QString file = QString::fromStdU16String(plan.files[index]);

    DeviceSession session(timeouts);
    LarkspanSettings settings = plan.settings;  // each device its own copy; never written
    NullStream diag;
    TerminalDeviceUi ui(result.device, password, file, onProgress);
    LarkspanExchanges exchanges(session, settings, plan.language, ui, diag);

    const auto finish = [&](bool ok, QString error, LinkFailure cause = LinkFailure::None) {
        session.closeDevice();
        result.ok = ok;
        result.error = std::move(error);
        result.cause = ok ? LinkFailure::None : cause;
        result.bytes = ui.bytesDone();
        result.pages = ui.pages();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    };

    exchanges.connectCommand();
    if (session.connected != 1) {
        return finish(false, ui.firstError().isEmpty() ? text(plan.language, 23) : ui.firstError(),
                      session.lastFailure());
    }
    // a stop during the login ends here, before any transfer starts
    if (stopSignalled()) {
        return finish(false, QString::fromStdU16String(cliText(plan.language, CliText::Stopped)));
    }
    const int boxesBefore = ui.notionBoxes();
    if (plan.command == Command::Upload) {
        exchanges.upload();
    } else {
        exchanges.download();
    }
    // a download ends when the device closes: that alone is no cause of a failure
    LinkFailure cause = session.lastFailure();
    if (plan.command == Command::Download && cause == LinkFailure::ClosedByDevice) {
        cause = LinkFailure::None;
    }
    if (!ui.firstError().isEmpty()) {
        return finish(false, ui.firstError(), cause);
    }
    // a normal end shows its "Notion" box; an end without any box (a refused mode) is a failure too
    if (ui.restartRequested() || ui.notionBoxes() == boxesBefore) {
        return finish(false, QString::fromStdU16String(cliText(plan.language, CliText::TransferNotEnded)),
                      cause);
    }
    if (plan.command == Command::Download) {
        result.file = file;
        result.fileDigest = digestOfFile(file.toStdU16String());
    }
    return finish(true, {});
}

}  // namespace larkspan::cli
