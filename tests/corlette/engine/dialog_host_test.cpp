// The dialog host on plain data: the end refusal for every transfer and way of ending, the end asked for
// inside a handler, the progress throttle and the lists' mirrors, with a window that records what it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/dialog_host.h"
#include "corlette/engine/vocabulary.h"
#include "corlette/transfer/transfer_threads.h"
#include "tests/corlette/common/controller_probe.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette {
namespace {

/// A window without widgets: the thread that builds it is the window's thread, a posted refresh waits until
/// the test delivers it, boxes are recorded and answered from a queue (Ok without one).
class FakeHostWindow : public DialogHost {
public:
    FakeHostWindow() : m_windowThread(std::this_thread::get_id()) {}
    ~FakeHostWindow() override { ShutDownController(); }

    void Create() { CreateController(std::make_unique<testing::MemoryProfile>(), FirmwareTransfers()); }
    /// As the dialogs take Enter (Ok) and Esc or the close box (Cancel).
    void AskToEnd(EndRequest request, int result)
    {
        if (!EndRefused(request)) {
            End(result);
        }
    }
    void Run(const std::function<void(CCorletteDlg&)>& handler) { Dispatch(handler); }
    void EndNow(int result) { End(result); }
    void Tick() { OnTick(kEngineTimerId); }
    void StartTicking() { TimerStarted(); }
    void DeliverRefresh() { ProgressRefreshArrived(); }
    void Mirror(int id, int row) { MirrorSelection(id, row); }
    void AnswerNextBox(MessageResult answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }

    std::vector<std::u16string> Boxes()
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<ProgressNumbers> Paints()
    {
        std::lock_guard lock(m_mutex);
        return m_paints;
    }
    int RefreshesPosted() const { return m_posted; }
    std::optional<int> EndedWith() const { return m_ended; }
    int EndCount() const { return m_endCount; }

    // DialogControls: nothing the host reaches
    void SetText(int, const std::u16string&) override {}
    std::u16string Text(int) override { return {}; }
    void Enable(int, bool) override {}
    bool IsEnabled(int) override { return true; }
    void Show(int, bool) override {}
    bool IsVisible(int) override { return true; }
    void SetFocus(int) override {}
    void ComboReset(int) override {}
    int ComboAdd(int, const std::u16string&) override { return -1; }
    int ComboCount(int) override { return 0; }
    std::u16string ComboRowText(int, int) override { return {}; }
    bool ComboSelect(int, int) override { return false; }
    MessageResult MessageBox(const std::u16string& text, const std::u16string&, MessageButtons,
                             MessageIcon) override
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(text);
        if (m_answers.empty()) {
            return MessageResult::Ok;
        }
        const MessageResult answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::u16string ChooseFile(const FileDialogRequest&) override { return {}; }
    bool RunAboutBox(const std::u16string&) override { return false; }
    int ControlWidth(int) override { return 0; }
    int TextWidth(int, const std::u16string&) override { return 0; }
    void CheckLanguageItem(int) override {}
    void StartTimer(int, int) override {}
    void Wait(std::chrono::milliseconds) override {}
    void ExitProcess(int) override {}

protected:
    bool OnWindowThread() const override { return std::this_thread::get_id() == m_windowThread; }
    bool HandOverClosed() const override { return m_closed; }
    void CloseHandOver() override { m_closed = true; }
    void PostProgressRefresh() override { ++m_posted; }
    void PaintProgress(const ProgressNumbers& numbers) override
    {
        EXPECT_TRUE(OnWindowThread());
        std::lock_guard lock(m_mutex);
        m_paints.push_back(numbers);
    }
    void EndWindow(int result) override
    {
        m_ended = result;
        ++m_endCount;
    }
    int WindowComboSelection(int id) override { return id; }

private:
    const std::thread::id m_windowThread;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_posted{0};
    std::optional<int> m_ended;
    int m_endCount = 0;
    std::mutex m_mutex;
    std::vector<std::u16string> m_boxes;
    std::deque<MessageResult> m_answers;
    std::vector<ProgressNumbers> m_paints;
};

using EndRequest = DialogHost::EndRequest;
constexpr int kEndResult = 7;

struct EndCase {
    const char* name;
    TransferKind running;
    EndRequest request;
    std::optional<MessageResult> answer;  ///< the stop question's answer
    bool refused;
    const char16_t* box;  ///< the one box shown; none: no box
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogHostEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(DialogHostEndTest, ATransferRefusesTheEndButAReadoutMayBeStoppedByCancel)
{
    const EndCase& c = GetParam();
    FakeHostWindow window;
    window.Create();
    CCorletteDlg& dlg = *window.Controller();
    ControllerStateOf(dlg).m_transferActive = c.running != TransferKind::None;
    TransferOutcome outcome;
    outcome.kind = c.running;
    ControllerStateOf(dlg).m_transferOutcome.Set(outcome);
    if (c.answer) {
        window.AnswerNextBox(*c.answer);
    }

    window.AskToEnd(c.request, kEndResult);

    if (c.box == nullptr) {
        EXPECT_TRUE(window.Boxes().empty());
    } else {
        ASSERT_EQ(window.Boxes().size(), 1u);
        EXPECT_EQ(window.Boxes()[0], std::u16string(c.box));
    }
    if (c.refused) {
        EXPECT_FALSE(window.EndedWith().has_value());
        ASSERT_EQ(window.Controller(), &dlg);
        EXPECT_FALSE(ControllerStateOf(dlg).m_cancelTransfer.load());
        ControllerStateOf(dlg).m_transferActive = false;
    } else {
        EXPECT_EQ(window.EndedWith(), kEndResult);
        EXPECT_EQ(window.Controller(), nullptr);  // gone before the window
    }
}

INSTANTIATE_TEST_SUITE_P(
    StateByKey, DialogHostEndTest,
    ::testing::Values(
        EndCase{"IdleEnter", TransferKind::None, EndRequest::Ok, std::nullopt, false, nullptr},
        EndCase{"IdleEscOrCloseBox", TransferKind::None, EndRequest::Cancel, std::nullopt, false, nullptr},
        EndCase{"LoadEnter", TransferKind::Load, EndRequest::Ok, std::nullopt, true, text::kWaitForProcess.german},
        EndCase{"LoadEscOrCloseBox", TransferKind::Load, EndRequest::Cancel, std::nullopt, true,
                text::kWaitForProcess.german},
        EndCase{"CompareEnter", TransferKind::Verify, EndRequest::Ok, std::nullopt, true,
                text::kWaitForProcess.german},
        EndCase{"CompareEscOrCloseBox", TransferKind::Verify, EndRequest::Cancel, std::nullopt, true,
                text::kWaitForProcess.german},
        EndCase{"ReadoutEnter", TransferKind::Readout, EndRequest::Ok, std::nullopt, true,
                text::kWaitForProcess.german},
        EndCase{"ReadoutEscOrCloseBoxStopped", TransferKind::Readout, EndRequest::Cancel, MessageResult::Ok, false,
                text::kStopReadoutQuestion.german},
        EndCase{"ReadoutEscOrCloseBoxKept", TransferKind::Readout, EndRequest::Cancel, MessageResult::Cancel, true,
                text::kStopReadoutQuestion.german}),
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
            aliveInInner = window.Controller() != nullptr && !window.EndedWith();
        });
        aliveInOuter = window.Controller() != nullptr && !window.EndedWith();
    });
    EXPECT_TRUE(aliveInInner);
    EXPECT_TRUE(aliveInOuter);
    EXPECT_EQ(window.EndedWith(), 3);
    EXPECT_EQ(window.EndCount(), 1);
    EXPECT_EQ(window.Controller(), nullptr);

    // Once the controller is gone, handlers do not run.
    bool ran = false;
    window.Run([&](CCorletteDlg&) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(DialogHostTest, AStopQuestionAnsweredOkStopsTheReadout)
{
    FakeHostWindow window;
    window.Create();
    CCorletteDlg& dlg = *window.Controller();
    ControllerStateOf(dlg).m_transferActive = true;
    TransferOutcome outcome;
    outcome.kind = TransferKind::Readout;
    ControllerStateOf(dlg).m_transferOutcome.Set(outcome);
    // Whether the readout was told to stop is seen by the controller before it goes away.
    bool toldToStop = false;
    window.Run([&](CCorletteDlg& running) {
        window.AskToEnd(EndRequest::Cancel, kEndResult);
        toldToStop = ControllerStateOf(running).m_cancelTransfer.load();
        ControllerStateOf(running).m_transferActive = false;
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
