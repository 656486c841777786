#include "corlette/cli/port_job.h"

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"
#include "corlette/cli/cli_texts.h"
#include "corlette/cli/device_texts.h"
#include "corlette/cli/port_names.h"
#include "corlette/cli/run_profile.h"
#include "corlette/cli/run_texts.h"
#include "corlette/cli/text_parsing.h"
#include "corlette/cli/wire_trace.h"
#include "corlette/engine/device_rows.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/device_commands.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_threads.h"

namespace corlette::cli {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device that answered the probe reports its identification at the session's first poll, within about a
// second; one that has not after this long will not.
constexpr auto kIdentificationBound = 15s;
// The port has seen a device go away once the probe has gone unanswered for this long.
constexpr auto kAbsenceProof = 1s;
// A port that could not be opened is picked again this often, as a technician would.
constexpr auto kPortRetryInterval = 1s;
// After Ctrl+C a transfer stops at its next block; the engine's own bounds end any wait it is in.
constexpr auto kStopBound = 30s;
// A ZEZ session does not notice its device go away; between two devices the station disconnects it again.
constexpr auto kZezSessionHold = 3s;

/// How long a condition has held without a break.
class Stretch {
public:
    /// Notes whether the condition holds at `now`; how long it has held (zero when it does not).
    Clock::duration Hold(bool holds, Clock::time_point now)
    {
        if (!holds) {
            m_running = false;
            return Clock::duration::zero();
        }
        if (!m_running) {
            m_running = true;
            m_since = now;
        }
        return now - m_since;
    }

private:
    bool m_running = false;
    Clock::time_point m_since{};
};

/// The menu polls of the sessions on a PIC32 port, from one moment on: whether one went unanswered, which
/// means the board is gone. Each poll stores its reply before it counts itself, and nothing else replaces
/// the reply before the next poll or a search, which only a tick on the watching thread starts.
class PollWatch {
public:
    explicit PollWatch(CorletteEngine& engine) : m_engine(engine), m_polls(engine.View().sessionPolls) {}

    /// Call between ticks.
    void Note()
    {
        const EngineView view = m_engine.View();
        const uint8_t polls = view.sessionPolls;
        if (polls > m_polls && view.deviceReply.find(kMenuMarker) == std::u16string::npos) {
            m_unanswered = true;
        }
        m_polls = polls;  // a search sets the count back to 0 for the next session
    }
    bool Unanswered() const { return m_unanswered; }

private:
    CorletteEngine& m_engine;
    uint8_t m_polls;
    bool m_unanswered = false;
};

/// The outcome of the transfer of `kind` the engine ran since the front end cleared it; nothing when none
/// ended (the transfer never started, or it was still running when the wait for it ended).
std::optional<TransferOutcome> EndedOutcome(CorletteEngine& engine, TransferKind kind)
{
    TransferOutcome outcome = engine.View().transferOutcome;
    if (outcome.kind != kind || outcome.result == TransferResult::Running) {
        return std::nullopt;
    }
    return outcome;
}

/// The window's text of a failed load, and what happened in plain words where the text does not say it.
std::u16string WithPlainWords(const TransferOutcome& outcome, std::u16string line, bool english)
{
    if (outcome.deviceSilent) {
        line += u" - ";
        line += text::kStoppedAnswering.In(english);
    }
    return line;
}

/// A comparison that differs: the window's sentence, then the differing blocks by number (the window shows the
/// device's marks, one per block).
std::u16string DifferenceText(const TransferOutcome& outcome, bool english)
{
    constexpr std::size_t kNamedBlocks = 20;
    std::u16string line = OneLine(std::u16string_view(outcome.detail).substr(0, outcome.detail.find(u"\n\n\n")));
    if (outcome.differingBlocks.empty()) {
        return line;
    }
    std::vector<std::u16string> numbers;
    for (std::size_t i = 0; i < outcome.differingBlocks.size() && i < kNamedBlocks; ++i) {
        numbers.push_back(platform::NumberText(static_cast<long long>(outcome.differingBlocks[i])));
    }
    std::u16string named = Joined(numbers, u", ");
    if (outcome.differingBlocks.size() > kNamedBlocks) {
        named += u", ...";
    }
    return line + u" - " +
           platform::FormatText(text::kBlocksDiffer.In(english),
                                {named, platform::NumberText(static_cast<long long>(outcome.differingBlocks.size()))});
}

bool IsFailureBox(const RaisedBox& box)
{
    return box.icon == MessageIcon::Hand || box.icon == MessageIcon::Exclamation;
}

/// The engine's own first line of a question ("This file is obviously incompatible to the connected
/// device.").
std::u16string FirstLine(std::u16string_view text)
{
    return OneLine(text.substr(0, text.find(u'\n')));
}

}  // namespace

PortJob::PortJob(const Options& options, std::string portPath, Station& station, WireTrace* trace)
    : m_options(options),
      m_path(std::move(portPath)),
      m_station(station),
      m_trace(trace),
      m_controls(options.force)
{
}

void PortJob::Run()
{
    RunProfile profile;
    profile.WriteInt(u"PrevDevice", m_options.row);
    profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(m_path));
    profile.WriteInt(u"PrevLang", m_options.english ? 1 : 0);
    {
        CorletteEngine engine(m_controls, profile, FirmwareTransfers());
        m_station.RegisterEngine(&engine);
        engine.ServeOnlyPort(m_path);
        // Nobody had the port open before: the first probe goes out at once.
        engine.SkipStartPauses();
        if (m_trace != nullptr) {
            engine.SetWireObserver(m_trace->ObserverFor(platform::Utf16ToUtf8(PortName(m_path))));
        }
        engine.Start();
        switch (m_options.command) {
            case Command::Info:
                RunInfo(engine);
                break;
            case Command::Load:
                if (m_options.dryRun) {
                    RunDryRun(engine);
                } else {
                    RunLoads(engine);
                }
                break;
            case Command::Readout:
                RunReadout(engine);
                break;
            case Command::Verify:
                RunVerify(engine);
                break;
            case Command::Ports:
                break;
        }
        m_station.UnregisterEngine(&engine);
    }  // the controller joins its workers and closes the port
    std::lock_guard lock(m_mutex);
    m_done = true;
}

template <typename Predicate>
PortJob::Wait PortJob::TickUntil(CorletteEngine& engine, Predicate done, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (done()) {
            return Wait::Done;
        }
        if (m_station.Interrupted()) {
            return Wait::Interrupted;
        }
        if (deadline && Clock::now() >= *deadline) {
            return Wait::TimedOut;
        }
        engine.RunTick();
    }
}

bool PortJob::Identified(const EngineView& view) const
{
    if (!view.sessionActive) {
        return false;
    }
    // A PIC32 device identifies itself with its menu; a ZEZ device with the line that answered the probe.
    return m_options.row != kRowPic32 || (view.sessionPolls >= 1 && view.deviceReply.starts_with(kMenuMarker));
}

PortJob::Wait PortJob::WaitForDevice(CorletteEngine& engine, std::optional<Clock::time_point> deadline,
                                     bool untilLoad)
{
    // A port that is not there is looked at at once: one that cannot be opened ends the wait with its reason.
    auto nextRetry = Clock::now();
    bool portFailed = false;
    bool portGone = false;
    const uint32_t losses = engine.View().portLosses;
    Stretch session;
    const Wait result = TickUntil(
        engine,
        [&] {
            const auto now = Clock::now();
            const EngineView view = engine.View();
            if (!m_options.watch && (view.portLosses != losses || view.portLost)) {
                portGone = true;
                return true;
            }
            if (view.transferActive || view.loadStarting || (!untilLoad && Identified(view))) {
                return true;
            }
            if (session.Hold(view.sessionActive, now) >= kIdentificationBound) {
                return true;
            }
            if (view.sessionActive) {
                return false;
            }
            if (view.portMissing && !view.searching && view.searchIdle && now >= nextRetry) {
                nextRetry = now + kPortRetryInterval;
                // Held by another program, not ours to open, or no serial line: waiting will not mend it.
                m_portProblem = PortOpenProblem(m_path, m_options.english);
                if (!m_portProblem.empty()) {
                    portFailed = true;
                    return true;
                }
                // Pick the port again from a fresh list, as after restoring the window.
                engine.ChoosePort(PortName(m_path));
            }
            return false;
        },
        deadline);
    if (portGone) {
        return Wait::PortGone;
    }
    return portFailed ? Wait::PortFailed : result;
}

DeviceRecord PortJob::NewRecord(CorletteEngine& engine)
{
    DeviceRecord record;
    record.port = PortName(m_path);
    record.row = m_options.row;
    record.start = std::chrono::system_clock::now();
    for (const auto& [key, value] : engine.View().identification.fields) {
        record.identification.emplace_back(key, value);
    }
    return record;
}

void PortJob::Fail(DeviceRecord& record, const std::u16string& reason)
{
    if (record.result != DeviceResult::Failed || record.error.empty()) {
        record.result = DeviceResult::Failed;
        record.error = reason;
    }
}

void PortJob::FailOnBoxes(DeviceRecord& record)
{
    for (const RaisedBox& box : m_controls.TakeBoxes()) {
        if (IsFailureBox(box)) {
            Fail(record, OneLine(box.text));
        }
    }
}

void PortJob::Finish(DeviceRecord& record, Clock::time_point started)
{
    record.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    m_station.Finished(record);
}

bool PortJob::FollowTransfer(CorletteEngine& engine, Transfer kind)
{
    bool copyStarted = false;
    const uint64_t sentBefore = engine.View().bulkBytesWritten;
    {
        std::lock_guard lock(m_mutex);
        m_transfer = kind;
        m_transferStart = Clock::now();
        m_transferBytes = 0;
    }
    Stretch interrupted;
    for (;;) {
        const EngineView view = engine.View();
        if (!view.transferActive && !view.loadStarting && !(kind == Transfer::Readout && view.readoutStarting)) {
            break;
        }
        if (interrupted.Hold(m_station.Interrupted(), Clock::now()) >= kStopBound) {
            break;  // the controller's end stops it
        }
        copyStarted = copyStarted || view.transferOutcome.copyCommandSent;
        {
            std::lock_guard lock(m_mutex);
            m_transferBytes = static_cast<std::int64_t>(view.bulkBytesWritten - sentBefore);
        }
        engine.RunTick();
    }
    copyStarted = copyStarted || engine.View().transferOutcome.copyCommandSent;
    std::lock_guard lock(m_mutex);
    m_transfer = Transfer::None;
    return copyStarted;
}

void PortJob::ConfirmUpdate(CorletteEngine& engine, DeviceRecord& record)
{
    // The load handed the port to a session at its second poll; the first menu it gets shows the result. The
    // session gives up by itself after two polls without a menu (the device has gone away, or never came
    // back from the copy).
    std::optional<DeviceIdentification> menu;
    const Wait wait = TickUntil(
        engine,
        [&] {
            EngineView view = engine.View();
            if (view.sessionPolls >= 2 && view.identification.answered) {
                menu = std::move(view.identification);
                return true;
            }
            return !view.sessionActive && view.sessionIdle;
        },
        Clock::now() + kIdentificationBound);
    if (wait == Wait::Interrupted) {
        return;  // the chip may hold the new firmware: said by the interrupted record
    }
    if (menu && menu->previousUpdate == UpdateResult::Succeeded) {
        record.report = OneLine(menu->firmwareState);
        return;
    }
    if (menu && menu->previousUpdate == UpdateResult::Failed) {
        record.report = OneLine(menu->firmwareState);
        Fail(record,
             platform::FormatText(text::kUpdateFailed.In(m_options.english), {menu->updateErrorCode}));
        return;
    }
    record.result = DeviceResult::Unconfirmed;
    record.error = std::u16string(text::kUnconfirmed.In(m_options.english));
}

void PortJob::MarkInterrupted(DeviceRecord& record, bool copyStarted)
{
    if (copyStarted) {
        record.result = DeviceResult::InterruptedAfterCopy;
        record.error = std::u16string(text::kInterruptedAfterCopy.In(m_options.english));
    } else {
        record.result = DeviceResult::Interrupted;
    }
}

std::u16string PortJob::NoDeviceReason(CorletteEngine& engine) const
{
    return engine.View().sessionActive
               ? std::u16string(text::kNoIdentification.In(m_options.english))
               : platform::FormatText(text::kNoDevice.In(m_options.english),
                                      {platform::NumberText(static_cast<long long>(m_options.wait.count()))});
}

std::optional<DeviceRecord> PortJob::AwaitDevice(CorletteEngine& engine)
{
    const auto started = Clock::now();
    const Wait wait = WaitForDevice(engine, started + m_options.wait);
    if (wait == Wait::Interrupted) {
        return std::nullopt;
    }
    DeviceRecord record = NewRecord(engine);
    if (wait == Wait::PortFailed || wait == Wait::PortGone) {
        Fail(record, wait == Wait::PortGone ? std::u16string(text::kPortWentAway.In(m_options.english))
                                            : m_portProblem);
        Finish(record, started);
        return std::nullopt;
    }
    if (!Identified(engine.View())) {
        Fail(record, NoDeviceReason(engine));
        Finish(record, started);
        return std::nullopt;
    }
    record.result = DeviceResult::Ok;
    return record;
}

std::int64_t PortJob::Compare(CorletteEngine& engine, DeviceRecord& record)
{
    m_controls.SetFileAnswer(platform::Utf8ToUtf16(m_options.file));
    m_controls.TakeBoxes();
    const uint64_t sentBefore = engine.View().bulkBytesWritten;
    engine.Compare();
    if (engine.View().transferActive) {
        FollowTransfer(engine, Transfer::Verify);
    }
    const std::optional<TransferOutcome> outcome = EndedOutcome(engine, TransferKind::Verify);
    const auto sent =
        static_cast<std::int64_t>(outcome ? outcome->bytes : engine.View().bulkBytesWritten - sentBefore);
    if (outcome && !record.image) {
        record.image = outcome->image;
    }
    bool verdict = false;
    if (outcome) {
        switch (outcome->result) {
            case TransferResult::Ok:
                verdict = true;
                record.report = OneLine(outcome->detail);
                break;
            case TransferResult::Different:
                verdict = true;
                Fail(record, DifferenceText(*outcome, m_options.english));
                break;
            case TransferResult::Incomplete:
                verdict = true;
                Fail(record, OneLine(outcome->detail));
                break;
            case TransferResult::Running:
            case TransferResult::Cancelled:
            case TransferResult::NotStarted:
                break;
            default:
                Fail(record, OneLine(outcome->detail));
                break;
        }
    } else {
        FailOnBoxes(record);
    }
    if (m_station.Interrupted() && record.result == DeviceResult::Ok) {
        record.result = DeviceResult::Interrupted;
    } else if (!verdict) {
        Fail(record, std::u16string(text::kVerifyNotStarted.In(m_options.english)));
    }
    return sent;
}

void PortJob::RunInfo(CorletteEngine& engine)
{
    const auto started = Clock::now();
    auto record = AwaitDevice(engine);
    if (!record) {
        return;
    }
    record->information = engine.View().identification.lines;
    Finish(*record, started);
}

void PortJob::RunLoads(CorletteEngine& engine)
{
    auto deadline = [this]() -> std::optional<Clock::time_point> {
        if (m_options.watch && !m_options.waitGiven) {
            return std::nullopt;  // a station waits for its next device until Ctrl+C
        }
        return Clock::now() + m_options.wait;
    };
    auto arm = [&] {
        m_controls.SetFileAnswer(platform::Utf8ToUtf16(m_options.file));
        engine.ArmFile();
    };
    if (!m_station.ClaimLoad()) {
        return;
    }
    arm();
    for (;;) {
        const auto waitStart = Clock::now();
        const Wait wait = WaitForDevice(engine, deadline(), true);
        if (wait == Wait::Interrupted) {
            return;
        }
        if (wait == Wait::PortFailed || wait == Wait::PortGone) {
            DeviceRecord record = NewRecord(engine);
            Fail(record, wait == Wait::PortGone ? std::u16string(text::kPortWentAway.In(m_options.english))
                                                : m_portProblem);
            Finish(record, waitStart);
            return;
        }
        const EngineView waited = engine.View();
        const uint32_t lossesBefore = waited.portLosses;
        const bool loadStarted = waited.transferActive || waited.loadStarting;
        if (wait == Wait::TimedOut && m_options.watch && m_devicesSeen > 0) {
            return;  // the station has been idle for the wait: its work is done
        }
        DeviceRecord record = NewRecord(engine);
        const auto started = Clock::now();
        ++m_devicesSeen;
        if (!loadStarted) {
            Fail(record, NoDeviceReason(engine));
            Finish(record, waitStart);
            if (wait == Wait::TimedOut || !m_options.watch) {
                return;
            }
        } else {
            m_controls.TakeBoxes();
            const uint64_t sentBefore = engine.View().bulkBytesWritten;
            const bool copyStarted = FollowTransfer(engine, Transfer::Load);
            const std::optional<TransferOutcome> outcome = EndedOutcome(engine, TransferKind::Load);
            // What went to the device, which a failed or interrupted load leaves short of the file.
            record.bytes = static_cast<std::int64_t>(outcome ? outcome->bytes
                                                             : engine.View().bulkBytesWritten - sentBefore);
            record.result = DeviceResult::Ok;
            bool confirm = false;
            if (outcome) {
                record.image = outcome->image;
                const std::u16string& detail = outcome->detail;
                switch (outcome->result) {
                    case TransferResult::Ok:
                    case TransferResult::Running:
                    case TransferResult::Cancelled:
                        break;
                    case TransferResult::Declined:
                        Fail(record, FirstLine(detail));
                        break;
                    case TransferResult::Incomplete:
                        Fail(record, WithPlainWords(*outcome,
                                                    detail.empty() ? std::u16string(text::kNoEnd.In(m_options.english))
                                                                   : OneLine(detail),
                                                    m_options.english));
                        break;
                    default:
                        Fail(record, WithPlainWords(*outcome, OneLine(detail), m_options.english));
                        break;
                }
                const bool reported = outcome->result == TransferResult::Ok ||
                                      outcome->result == TransferResult::Refused ||
                                      outcome->result == TransferResult::Incomplete;
                if (m_options.row != kRowPic32 && reported && !m_station.Interrupted()) {
                    // The device's own report of the load: "Load beendet: N Pakete, 0 Fehler aufgetreten".
                    record.report = OneLine(detail);
                }
                confirm = m_options.row == kRowPic32 && outcome->result == TransferResult::Ok;
            } else {
                FailOnBoxes(record);
            }
            if (engine.View().FileArmed()) {
                engine.DisarmFile();  // the next device is armed for once it has come
            }
            if (confirm && !m_station.Interrupted()) {
                ConfirmUpdate(engine, record);
            }
            if (record.result == DeviceResult::Ok && m_options.verify && !m_station.Interrupted()) {
                // The session after the load shows the new state; then "Compare to File".
                const Wait session = TickUntil(
                    engine,
                    [&] {
                        const EngineView view = engine.View();
                        return view.sessionActive && !view.transferActive && view.sessionPolls >= 2;
                    },
                    Clock::now() + kIdentificationBound);
                if (session == Wait::Done) {
                    Compare(engine, record);
                } else if (session == Wait::TimedOut) {
                    Fail(record, std::u16string(text::kVerifyNotStarted.In(m_options.english)));
                }
            }
            if (m_station.Interrupted() && record.result == DeviceResult::Ok) {
                MarkInterrupted(record, copyStarted);
            }
            if (!m_options.watch) {
                ResetAfter(engine, record);  // a station resets every board on its way to the next one
            }
            Finish(record, started);
        }
        if (!m_options.watch || m_station.Interrupted()) {
            return;
        }
        const EngineView after = engine.View();
        if (after.portLosses != lossesBefore || after.portLost) {
            // The port went away under this board: the engine resumes its search once the port is back, and
            // the board that answers then (this one again, or the next) is loaded.
            if (!m_station.ClaimLoad()) {
                return;
            }
            arm();
            continue;
        }

        // The next device: the finished one is disconnected (its bootloader is reset, as with the button), and
        // the file is armed again only once the board is known to be gone: a menu request went unanswered, or
        // the probe has gone unanswered for a while. So a device that stays connected is never loaded twice,
        // and a board taken away while the station was still finishing it is noticed even when the next one
        // has been switched on at once.
        PollWatch polls(engine);
        // The session that follows a transfer may still be starting.
        TickUntil(
            engine,
            [&] {
                polls.Note();
                const EngineView view = engine.View();
                return view.sessionActive || view.searching;
            },
            Clock::now() + kIdentificationBound);
        bool gone = false;
        if (engine.View().sessionActive) {
            // The finished device's session ends as with the Disconnect button.
            gone = !engine.DisconnectIfAnswering();
        }
        polls.Note();
        if (!m_station.LoadsLeft()) {
            return;  // --count reached: nothing more to wait for
        }
        Stretch searching;
        Stretch zezSession;
        const Wait absence = TickUntil(
            engine,
            [&] {
                const auto now = Clock::now();
                polls.Note();
                if (gone || (m_options.row == kRowPic32 && polls.Unanswered())) {
                    return true;
                }
                if (zezSession.Hold(engine.View().sessionActive && m_options.row != kRowPic32, now) >=
                    kZezSessionHold) {
                    engine.Disconnect();
                }
                const EngineView view = engine.View();
                return searching.Hold(view.searching && !view.sessionActive, now) >= kAbsenceProof;
            },
            deadline());
        if (absence != Wait::Done || !m_station.ClaimLoad()) {
            return;
        }
        arm();
    }
}

void PortJob::RunReadout(CorletteEngine& engine)
{
    auto record = AwaitDevice(engine);
    if (!record) {
        return;
    }
    const auto started = Clock::now();
    m_controls.SetFileAnswer(platform::Utf8ToUtf16(m_options.file));
    m_controls.TakeBoxes();
    engine.ReadOut();
    FollowTransfer(engine, Transfer::Readout);
    const std::optional<TransferOutcome> outcome = EndedOutcome(engine, TransferKind::Readout);
    bool received = false;
    if (outcome) {
        if (outcome->result == TransferResult::Ok) {
            received = true;
            record->report = OneLine(outcome->detail);
        } else if (outcome->result != TransferResult::Cancelled) {
            Fail(*record, OneLine(outcome->detail));
        }
    } else {
        FailOnBoxes(*record);
    }
    if (record->result == DeviceResult::Ok) {
        if (m_station.Interrupted()) {
            record->result = DeviceResult::Interrupted;
        } else if (!received) {
            Fail(*record, std::u16string(text::kNoEnd.In(m_options.english)));
        } else {
            record->bytes = static_cast<std::int64_t>(outcome->bytes);
        }
    }
    ResetAfter(engine, *record);
    Finish(*record, started);
}

void PortJob::RunVerify(CorletteEngine& engine)
{
    auto record = AwaitDevice(engine);
    if (!record) {
        return;
    }
    const auto started = Clock::now();
    record->bytes = Compare(engine, *record);
    ResetAfter(engine, *record);
    Finish(*record, started);
}

void PortJob::RunDryRun(CorletteEngine& engine)
{
    const auto started = Clock::now();
    auto record = AwaitDevice(engine);
    if (!record) {
        return;
    }
    const EngineView view = engine.View();
    record->information = view.identification.lines;
    if (m_options.row == kRowPic32) {
        // The load's own test, on the file as it is now: only what stands in the first bytes counts.
        const platform::FileContents file = platform::ReadWholeFile(m_options.file, kFirmwareFileCap);
        if (file.error != platform::FileError::None) {
            Fail(*record, Trimmed(std::u16string(corlette::text::kFileCannotBeOpened.In(m_options.english))) + u' ' +
                              platform::Utf8ToUtf16(m_options.file));
        } else if (!IsFileCompatible(view.deviceReply, std::string_view(file.bytes).substr(0, kHeaderSize),
                                     m_options.english) &&
                   !m_options.force) {
            Fail(*record, FirstLine(std::u16string(corlette::text::kCompatibilityQuestion.In(m_options.english))));
        } else {
            record->report = std::u16string(text::kDryRunCompatible.In(m_options.english));
        }
    } else {
        record->report = std::u16string(text::kDryRunNoTest.In(m_options.english));
    }
    ResetAfter(engine, *record);
    Finish(*record, started);
}

void PortJob::ResetAfter(CorletteEngine& engine, DeviceRecord& record)
{
    if (!m_options.reset || m_station.Interrupted()) {
        return;
    }
    // The session that follows a transfer may still be starting.
    TickUntil(
        engine,
        [&] {
            const EngineView view = engine.View();
            return view.sessionActive && !view.transferActive && !view.loadStarting;
        },
        Clock::now() + kIdentificationBound);
    record.reset = engine.ResetDevice();
}

PortProgress PortJob::Progress()
{
    const EngineView shown = CorletteEngine::Shown(m_controls);
    const ControlStore::Progress& snapshot = shown.progress;
    PortProgress progress;
    progress.port = PortName(m_path);
    progress.status = OneLine(shown.status);
    std::lock_guard lock(m_mutex);
    progress.done = m_done;
    if (m_transfer == Transfer::None) {
        return progress;
    }
    progress.transferring = true;
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_transferStart).count();
    if (m_transfer == Transfer::Readout) {
        // The bar of a readout runs round; every step stands for a hundred reads of one byte.
        progress.bytes = static_cast<std::int64_t>(snapshot.steps) * 100;
    } else if (m_options.fileSize > 0) {
        // What has gone to the device of the file, counted where it is written: the percentage is that share,
        // so both agree, and 100 % means every byte has gone out.
        progress.bytes = std::clamp<std::int64_t>(m_transferBytes, 0, m_options.fileSize);
        progress.total = m_options.fileSize;
        progress.percent = static_cast<int>(progress.bytes * 100 / m_options.fileSize);
        const double fraction = static_cast<double>(progress.bytes) / static_cast<double>(m_options.fileSize);
        if (fraction > 0) {
            progress.secondsLeft = elapsed * (1 - fraction) / fraction;
        }
    }
    if (elapsed > 0) {
        progress.bytesPerSecond = static_cast<double>(progress.bytes) / elapsed;
    }
    return progress;
}

}  // namespace corlette::cli
