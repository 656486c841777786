// The dialog host on plain data and over a simulated device: the end refusal for every running transfer and
// way of ending, the end asked for inside a handler, the progress throttle and the lists' mirrors, with a
// window that records what it is told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/dialog_host.h"
#include "corlette/engine/vocabulary.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/test_files.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;
using testing::WaitUntil;
using corlette::test::Bytes;

/// A window over fake controls: the thread that builds it is the window's thread, a posted refresh waits
/// until the test delivers it, boxes are recorded and answered from a queue (Ok without one). Workers' waits
/// can be held (a transfer then stays where it is until the test lets it go on).
class FakeHostWindow : public DialogHost {
public:
    FakeHostWindow() : m_windowThread(std::this_thread::get_id())
    {
        m_controls.SetAfterWait([this] {
            if (!OnWindowThread()) {
                AfterWorkersWait();
            }
        });
    }
    ~FakeHostWindow() override
    {
        Release();
        ShutDownController();
    }

    void Create(std::unique_ptr<ProfileSettings> profile = std::make_unique<testing::MemoryProfile>())
    {
        CreateController(std::move(profile), FirmwareTransfers());
    }
    /// The dialog's start on the port of `device`, chosen in an earlier run with the PIC32 row: initialisation
    /// and first showing; the device is switched on.
    void StartOn(BootloaderDevice& device)
    {
        m_device = &device;
        auto profile = std::make_unique<testing::MemoryProfile>();
        profile->WriteInt(u"PrevDevice", 0);
        profile->WriteString(u"PrevCOM", platform::Utf8ToUtf16(device.PortPath()));
        Create(std::move(profile));
        AlsoListPorts({device.PortPath()});
        RunInitDialog();
        RunShowWindow(true, 0);
        device.PowerOn();
    }
    /// As the dialogs take Enter (Ok) and Esc or the close box (Cancel).
    void AskToEnd(EndRequest request, int result)
    {
        if (!EndRefused(request)) {
            End(result);
        }
    }
    void Run(const std::function<void(CCorletteDlg&)>& handler) { Dispatch(handler); }
    /// A push button as the user clicks it.
    void Click(int id) { RunCommand(*CommandOf(id)); }
    /// Whether a handler runs now: the controller is there.
    bool HandlerRuns()
    {
        bool ran = false;
        Dispatch([&ran](CCorletteDlg&) { ran = true; });
        return ran;
    }
    void EndNow(int result) { End(result); }
    void Tick() { OnTick(kEngineTimerId); }
    /// Plays the window's timer until `done` holds (false after `timeout`).
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Tick();
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    void StartTicking() { TimerStarted(); }
    void DeliverRefresh() { ProgressRefreshArrived(); }
    void Mirror(int id, int row) { MirrorSelection(id, row); }

    /// From now on the next wait of a worker after the device has been sent `word` holds until Release.
    void HoldAfter(const std::string& word)
    {
        std::lock_guard lock(m_holdMutex);
        m_holdAfter = word;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_holdMutex);
            m_holdAfter.reset();
        }
        m_holdChanged.notify_all();
    }
    int HeldWorkers() const { return m_held; }

    testing::FakeDialogControls& Controls() { return m_controls; }
    std::vector<ProgressNumbers> Paints()
    {
        std::lock_guard lock(m_mutex);
        return m_paints;
    }
    int RefreshesPosted() const { return m_posted; }
    std::optional<int> EndedWith() const { return m_ended; }
    int EndCount() const { return m_endCount; }
    /// As the window went: whether the controller was still there, and whether it still held the port.
    bool ControllerAtEnd() const { return m_controllerAtEnd; }
    bool PortHeldAtEnd() const { return m_portHeldAtEnd; }

    // DialogControls: the fake controls'
    void SetText(int id, const std::u16string& text) override { m_controls.SetText(id, text); }
    std::u16string Text(int id) override { return m_controls.Text(id); }
    void Enable(int id, bool enabled) override { m_controls.Enable(id, enabled); }
    bool IsEnabled(int id) override { return m_controls.IsEnabled(id); }
    void Show(int id, bool visible) override { m_controls.Show(id, visible); }
    bool IsVisible(int id) override { return m_controls.IsVisible(id); }
    void SetFocus(int id) override { m_controls.SetFocus(id); }
    void ComboReset(int id) override
    {
        m_controls.ComboReset(id);
        MirrorSelection(id, m_controls.ComboSelection(id));
    }
    int ComboAdd(int id, const std::u16string& text) override { return m_controls.ComboAdd(id, text); }
    int ComboCount(int id) override { return m_controls.ComboCount(id); }
    std::u16string ComboRowText(int id, int row) override { return m_controls.ComboRowText(id, row); }
    bool ComboSelect(int id, int row) override
    {
        const bool selected = m_controls.ComboSelect(id, row);
        MirrorSelection(id, m_controls.ComboSelection(id));
        return selected;
    }
    MessageResult MessageBox(const std::u16string& text, const std::u16string& caption, MessageButtons buttons,
                             MessageIcon icon) override
    {
        return m_controls.MessageBox(text, caption, buttons, icon);
    }
    std::u16string ChooseFile(const FileDialogRequest& request) override { return m_controls.ChooseFile(request); }
    bool RunAboutBox(const std::u16string& deviceText) override { return m_controls.RunAboutBox(deviceText); }
    int ControlWidth(int id) override { return m_controls.ControlWidth(id); }
    int TextWidth(int id, const std::u16string& text) override { return m_controls.TextWidth(id, text); }
    void CheckLanguageItem(int index) override { m_controls.CheckLanguageItem(index); }
    void StartTimer(int id, int periodMs) override
    {
        m_controls.StartTimer(id, periodMs);
        TimerStarted();
    }
    void Wait(std::chrono::milliseconds duration) override { m_controls.Wait(duration); }
    void ExitProcess(int code) override { m_controls.ExitProcess(code); }

protected:
    bool OnWindowThread() const override { return std::this_thread::get_id() == m_windowThread; }
    bool HandOverClosed() const override { return m_closed; }
    void CloseHandOver() override
    {
        m_closed = true;
        Release();
    }
    void PostProgressRefresh() override { ++m_posted; }
    void PaintProgress(const ProgressNumbers& numbers) override
    {
        EXPECT_TRUE(OnWindowThread());
        std::lock_guard lock(m_mutex);
        m_paints.push_back(numbers);
    }
    void EndWindow(int result) override
    {
        m_controllerAtEnd = HandlerRuns();
        if (m_device != nullptr) {
            platform::SerialPort other;
            m_portHeldAtEnd = other.Open(m_device->PortPath()) == platform::SerialOpenError::Busy;
        }
        m_ended = result;
        ++m_endCount;
    }
    int WindowComboSelection(int id) override { return id; }

private:
    /// A worker's wait: long enough for the simulated device to have answered what it was sent (a real one
    /// answers long before the program's fixed waits end), then held while the test holds it.
    void AfterWorkersWait()
    {
        if (m_device == nullptr) {
            return;
        }
        m_device->WaitUntilIdle(30s);
        std::unique_lock lock(m_holdMutex);
        if (m_holdAfter && m_device->CommandCount(*m_holdAfter) > 0) {
            ++m_held;
            m_holdChanged.wait_for(lock, 60s, [this] { return !m_holdAfter.has_value(); });
            --m_held;
        }
    }

    const std::thread::id m_windowThread;
    testing::FakeDialogControls m_controls;
    BootloaderDevice* m_device = nullptr;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_posted{0};
    std::optional<int> m_ended;
    int m_endCount = 0;
    bool m_controllerAtEnd = false;
    bool m_portHeldAtEnd = false;
    std::mutex m_mutex;
    std::vector<ProgressNumbers> m_paints;
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    std::optional<std::string> m_holdAfter;
    std::atomic<int> m_held{0};
};

using EndRequest = DialogHost::EndRequest;
constexpr int kEndResult = 7;

/// A simulated PIC32 device with `options`, its flash holding `flash`.
std::unique_ptr<BootloaderDevice> Device(const Bytes& flash, std::map<std::string, std::string> options = {})
{
    DeviceSettings settings;
    settings.options = std::move(options);
    auto device = std::make_unique<BootloaderDevice>(settings);
    device->WithFlash([&flash](Bytes& f) { f = flash; });
    return device;
}

/// A transfer that runs, started by the user's command on a connected device, and what shows that it was not
/// told to stop.
class RunningTransfer {
public:
    explicit RunningTransfer(TransferKind kind) : m_kind(kind) {}

    /// Connects `window` to a device and starts the transfer there (the device outlives the window: declare
    /// this before it).
    void Start(FakeHostWindow& window)
    {
        m_window = &window;
        ASSERT_TRUE(m_dir.isValid());
        const Bytes image = corlette::test::CompatibleImage(4096);
        std::map<std::string, std::string> options;
        if (m_kind == TransferKind::Readout) {
            options["read.endless"] = "1";  // a stream that goes on until the readout is stopped
        }
        m_device = Device(image, options);
        m_window->StartOn(*m_device);
        testing::FakeDialogControls& ui = m_window->Controls();
        ASSERT_TRUE(
            m_window->TickUntil([&] { return ui.IsEnabled(kIdFirmwareToFile) && m_device->MenuReplies() >= 1; }));
        if (m_kind == TransferKind::Readout) {
            ui.AnswerNextFileDialog(Target().toStdU16String());
            m_window->Click(kIdFirmwareToFile);
            // The stream comes: the bar moves once a hundred bytes have come.
            ASSERT_TRUE(m_window->TickUntil(
                [&] { return m_device->CommandCount("read") == 1 && m_window->ProgressState().steps >= 2; }));
            return;
        }
        // A load or a verify holds in its first wait after its command, until Release.
        m_image = corlette::test::CompatibleImage(4096);
        m_image[100] ^= 0x5A;  // not what the device's flash starts with: a load that went through is seen there
        if (m_kind == TransferKind::Verify) {
            m_device->WithFlash([this](Bytes& f) { f = m_image; });
        }
        const QString file = m_dir.filePath(QStringLiteral("image.spic32"));
        ASSERT_TRUE(corlette::test::WriteBytes(file, m_image));
        ui.AnswerNextFileDialog(file.toStdU16String());
        m_window->HoldAfter(m_kind == TransferKind::Load ? "load" : "verify");
        m_window->Click(m_kind == TransferKind::Load ? kIdAutoLoadOn : kIdCompareToFile);
        ASSERT_TRUE(m_window->TickUntil([&] { return m_window->HeldWorkers() == 1; }));
    }

    /// The transfer goes on to its own end as if nobody had asked to end the dialog.
    void ExpectItGoesOn()
    {
        testing::FakeDialogControls& ui = m_window->Controls();
        const size_t boxes = ui.Boxes().size();
        switch (m_kind) {
        case TransferKind::Load:
            // A load told to stop never sends the copy command; this one copies the whole image.
            m_window->Release();
            ASSERT_TRUE(WaitUntil([&] { return m_device->CommandCount("prog") == 1; }, 30s));
            EXPECT_EQ(Flash(), m_image);
            break;
        case TransferKind::Verify:
            // A verify told to stop shows no verdict.
            m_window->Release();
            ASSERT_TRUE(WaitUntil([&] { return ui.Boxes().size() == boxes + 1; }, 30s));
            EXPECT_NE(ui.Boxes().back().text.find(text::kCompareMatchesEnd.german), std::u16string::npos);
            break;
        case TransferKind::Readout: {
            // The stream is still read, and nothing was kept beside the target.
            const int steps = m_window->ProgressState().steps;
            EXPECT_TRUE(WaitUntil([&] { return m_window->ProgressState().steps >= steps + 3; }, 30s)) << steps;
            EXPECT_FALSE(QFile::exists(Partial()));
            EXPECT_FALSE(ui.IsEnabled(kIdFirmwareToFile));
            break;
        }
        case TransferKind::None:
            break;
        }
        EXPECT_EQ(ui.Boxes().size(), boxes + (m_kind == TransferKind::Verify ? 1 : 0));
    }

    QString Target() { return m_dir.filePath(QStringLiteral("flash.spic32")); }
    QString Partial() { return Target() + QStringLiteral(".partial"); }

private:
    Bytes Flash()
    {
        Bytes flash;
        m_device->WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }

    FakeHostWindow* m_window = nullptr;
    const TransferKind m_kind;
    QTemporaryDir m_dir;
    Bytes m_image;
    std::unique_ptr<BootloaderDevice> m_device;
};

/// One request to end the dialog and what it gives.
struct EndStep {
    EndRequest request;
    std::optional<MessageResult> answer;  ///< the stop question's answer
    bool refused;
    const char16_t* box;  ///< the one box it shows; none: no box
};

struct EndCase {
    const char* name;
    TransferKind running;
    std::vector<EndStep> steps;  ///< in turn, while the transfer runs
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogHostEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(DialogHostEndTest, ATransferRefusesTheEndButAReadoutMayBeStoppedByCancel)
{
    const EndCase& c = GetParam();
    RunningTransfer transfer(c.running);
    FakeHostWindow window;
    if (c.running == TransferKind::None) {
        window.Create();
    } else {
        ASSERT_NO_FATAL_FAILURE(transfer.Start(window));
    }
    testing::FakeDialogControls& ui = window.Controls();
    for (const EndStep& step : c.steps) {
        SCOPED_TRACE(step.request == EndRequest::Ok ? "Enter" : "Esc or the close box");
        const size_t before = ui.Boxes().size();
        if (step.answer) {
            ui.AnswerNextBox(*step.answer);
        }

        window.AskToEnd(step.request, kEndResult);

        const std::vector<testing::FakeDialogControls::Box> boxes = ui.Boxes();
        if (step.box == nullptr) {
            EXPECT_EQ(boxes.size(), before);
        } else {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().text, std::u16string(step.box));
        }
        if (step.refused) {
            EXPECT_FALSE(window.EndedWith().has_value());
            ASSERT_TRUE(window.HandlerRuns());
            if (c.running == TransferKind::Readout) {
                transfer.ExpectItGoesOn();
            }
        } else {
            EXPECT_EQ(window.EndedWith(), kEndResult);
            EXPECT_FALSE(window.ControllerAtEnd());  // gone before the window
            EXPECT_FALSE(window.PortHeldAtEnd());    // and the port with it
            EXPECT_FALSE(window.HandlerRuns());
            if (c.running == TransferKind::Readout) {
                // Stopped: no file at the target, what came beside it.
                EXPECT_FALSE(QFile::exists(transfer.Target()));
                EXPECT_TRUE(QFile::exists(transfer.Partial()));
            }
            return;
        }
    }
    if (c.running == TransferKind::Load || c.running == TransferKind::Verify) {
        transfer.ExpectItGoesOn();
        EXPECT_FALSE(window.EndedWith().has_value());
    }
}

const EndStep kEnterWaits{EndRequest::Ok, std::nullopt, true, text::kWaitForProcess.german};
const EndStep kEscWaits{EndRequest::Cancel, std::nullopt, true, text::kWaitForProcess.german};

INSTANTIATE_TEST_SUITE_P(
    StateByKey, DialogHostEndTest,
    ::testing::Values(
        EndCase{"IdleEnter", TransferKind::None, {{EndRequest::Ok, std::nullopt, false, nullptr}}},
        EndCase{"IdleEscOrCloseBox", TransferKind::None, {{EndRequest::Cancel, std::nullopt, false, nullptr}}},
        EndCase{"Load", TransferKind::Load, {kEnterWaits, kEscWaits}},
        EndCase{"Compare", TransferKind::Verify, {kEnterWaits, kEscWaits}},
        // Esc and the close box ask whether to stop it: Cancel keeps it, Ok stops it.
        EndCase{"Readout", TransferKind::Readout,
                {kEnterWaits,
                 {EndRequest::Cancel, MessageResult::Cancel, true, text::kStopReadoutQuestion.german},
                 {EndRequest::Cancel, MessageResult::Ok, false, text::kStopReadoutQuestion.german}}}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST(DialogHostTest, AnEndAskedForInsideAHandlerWaitsUntilTheOutermostHasReturned)
{
    FakeHostWindow window;
    window.Create();
    bool aliveInInner = false;
    bool aliveInOuter = false;
    window.Run([&](CCorletteDlg&) {
        window.Run([&](CCorletteDlg&) {
            window.EndNow(3);
            aliveInInner = window.HandlerRuns() && !window.EndedWith();
        });
        aliveInOuter = window.HandlerRuns() && !window.EndedWith();
    });
    EXPECT_TRUE(aliveInInner);
    EXPECT_TRUE(aliveInOuter);
    EXPECT_EQ(window.EndedWith(), 3);
    EXPECT_EQ(window.EndCount(), 1);
    EXPECT_FALSE(window.ControllerAtEnd());

    // Once the controller is gone, handlers do not run.
    bool ran = false;
    window.Run([&](CCorletteDlg&) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(DialogHostTest, AStopQuestionAnsweredOkStopsTheReadout)
{
    RunningTransfer readout(TransferKind::Readout);
    FakeHostWindow window;
    ASSERT_NO_FATAL_FAILURE(readout.Start(window));
    // Whether the readout was told to stop is seen while the controller is still there: it ends by itself,
    // without a box, and keeps what came beside the target.
    bool toldToStop = false;
    window.Run([&](CCorletteDlg&) {
        window.AskToEnd(EndRequest::Cancel, kEndResult);
        toldToStop = WaitUntil([&] { return QFile::exists(readout.Partial()); }, 30s) &&
                     window.Controls().Boxes().size() == 1 && !QFile::exists(readout.Target());
        EXPECT_FALSE(window.EndedWith().has_value());
    });
    EXPECT_TRUE(toldToStop);
    EXPECT_EQ(window.EndedWith(), kEndResult);
}

void FromWorker(const std::function<void()>& work)
{
    std::thread worker(work);
    worker.join();
}

TEST(DialogHostTest, WorkersProgressIsShownByOnePostedRefreshWhileNoTimerRuns)
{
    FakeHostWindow window;
    FromWorker([&] {
        window.ProgressSetRange(0, 1000);
        window.ProgressSetStep(5);
        for (int i = 0; i < 100; ++i) {
            window.ProgressStepIt();
        }
    });
    EXPECT_EQ(window.RefreshesPosted(), 1);
    EXPECT_TRUE(window.Paints().empty());
    window.DeliverRefresh();
    ASSERT_EQ(window.Paints().size(), 1u);
    EXPECT_EQ(window.Paints()[0].high, 1000);
    EXPECT_EQ(window.Paints()[0].pos, 500);
    window.DeliverRefresh();  // nothing changed since
    EXPECT_EQ(window.Paints().size(), 1u);

    FromWorker([&] { window.ProgressSetPos(20); });
    EXPECT_EQ(window.RefreshesPosted(), 2);

    // The window's own thread shows a change at once.
    window.ProgressSetPos(40);
    ASSERT_EQ(window.Paints().size(), 2u);
    EXPECT_EQ(window.Paints()[1].pos, 40);
    EXPECT_EQ(window.RefreshesPosted(), 2);

    window.BeginClosing();
    window.DeliverRefresh();
    const size_t paints = window.Paints().size();
    FromWorker([&] { window.ProgressStepIt(); });
    EXPECT_EQ(window.RefreshesPosted(), 2);  // nothing is posted to a window going away
    EXPECT_EQ(window.Paints().size(), paints);
}

TEST(DialogHostTest, WhileTheTimerRunsEveryOtherTickShowsWorkersProgress)
{
    FakeHostWindow window;
    window.StartTicking();
    FromWorker([&] {
        for (int pos = 1; pos <= 50; ++pos) {
            window.ProgressSetPos(pos);
        }
    });
    EXPECT_EQ(window.RefreshesPosted(), 0);
    window.Tick();
    EXPECT_TRUE(window.Paints().empty());
    window.Tick();
    ASSERT_EQ(window.Paints().size(), 1u);
    EXPECT_EQ(window.Paints()[0].pos, 50);
    window.Tick();
    window.Tick();
    EXPECT_EQ(window.Paints().size(), 1u);  // nothing changed: no paint

    FromWorker([&] { window.ProgressSetPos(60); });
    window.Tick();
    EXPECT_EQ(window.Paints().size(), 1u);
    window.Tick();
    ASSERT_EQ(window.Paints().size(), 2u);
    EXPECT_EQ(window.Paints()[1].pos, 60);
}

TEST(DialogHostTest, WorkersReadTheListsRowsAsTheWindowLastSetThem)
{
    FakeHostWindow window;
    window.Mirror(kIdPortList, 2);
    window.Mirror(kIdDeviceList, -7);
    window.Mirror(kIdProgress, 5);  // not a mirrored list: ignored
    int port = 0;
    int device = 0;
    int other = 0;
    FromWorker([&] {
        port = window.ComboSelection(kIdPortList);
        device = window.ComboSelection(kIdDeviceList);
        other = window.ComboSelection(kIdProgress);
    });
    EXPECT_EQ(port, 2);
    EXPECT_EQ(device, -1);
    EXPECT_EQ(other, kIdProgress);  // asked of the window
}

}  // namespace
}  // namespace corlette
