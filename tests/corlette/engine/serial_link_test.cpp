// The serial link on a pseudo-terminal: line profiles by device row, the byte-to-text rule, quiet reads with
// a bound (the transfers' too), and a port that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/device_rows.h"
#include "corlette/engine/port_failure_text.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/transfer/transfer_io.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/corlette/common/engine_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"
#include "tests/platform/serial/port_holder_process.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakeDialogControls;
using testing::MemoryProfile;

// True while someone holds `path` open for exclusive use: another program's open of it fails as busy.
bool HeldExclusively(const std::string& path)
{
    platform::SerialPort other;
    return other.Open(path) == platform::SerialOpenError::Busy;
}

class SerialLinkTest : public ::testing::Test {
protected:
    // Line settings of the port, seen through a handle of our own on the terminal (opened before the
    // controller takes the port exclusively).
    speed_t LineSpeed()
    {
        termios tio{};
        EXPECT_EQ(::tcgetattr(observer.Get(), &tio), 0);
        return ::cfgetospeed(&tio);
    }

    // Bytes that have reached the port and wait there to be read: what a quiet read is sure to find.
    int BytesWaitingAtThePort()
    {
        int waiting = 0;
        return ::ioctl(observer.Get(), FIONREAD, &waiting) == 0 ? waiting : 0;
    }

    bool WaitForBytesAtThePort(int count)
    {
        return testing::WaitUntil([&] { return BytesWaitingAtThePort() >= count; });
    }

    sim::PseudoTerminal pty;
    platform::posix::UniqueFd observer{
        ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    FakeDialogControls ui;
    MemoryProfile profile;
    CCorletteDlg dlg{ui, profile, FirmwareTransfers()};
};

TEST_F(SerialLinkTest, ProfileFollowsTheDeviceRowAndAnOpenPortKeepsItsConfiguration)
{
    const std::u16string path = platform::Utf8ToUtf16(pty.SlavePath());
    ui.ComboSelect(kIdDeviceList, 1);
    ASSERT_EQ(dlg.OpenPortForSession(path), 1);
    EXPECT_EQ(LineSpeed(), speed_t{B57600});
    ui.ComboSelect(kIdDeviceList, 0);
    EXPECT_EQ(dlg.OpenPortForSession(path), 1);
    EXPECT_EQ(LineSpeed(), speed_t{B57600});
    dlg.ClosePort();
    ASSERT_EQ(dlg.OpenPortForSession(path), 1);
    EXPECT_EQ(LineSpeed(), speed_t{B115200});
    EXPECT_TRUE(ui.Boxes().empty());
}

class SerialLinkEngineTest : public ::testing::Test, protected testing::EngineRig {};

TEST_F(SerialLinkEngineTest, PortThatCannotBeOpenedShowsTheBoxInTheDialogsLanguage)
{
    StartEngine(testing::Pic32Device(), kRowPic32);
    engine->SetLanguage(true);
    // Another program takes the chosen port before the first search opens it.
    platform::SerialPort blocker;
    ASSERT_EQ(blocker.Open(device->PortPath()), platform::SerialOpenError::None);
    ASSERT_TRUE(testing::TickUntil(*engine, [this](const EngineView&) { return !ui.Boxes().empty(); }));
    EXPECT_FALSE(engine->View().portOpen);
    EXPECT_FALSE(engine->View().searching);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Port is not available!"s);
    EXPECT_EQ(boxes[0].caption, u"Error"s);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
}

TEST_F(SerialLinkTest, PortHeldByAnotherProgramIsNotListedAndCannotBeOpened)
{
    const std::u16string path = platform::Utf8ToUtf16(pty.SlavePath());
    dlg.SetExtraPortPaths({pty.SlavePath()});
    auto listed = [&] {
        const std::vector<std::u16string> scan = dlg.ScanPorts();
        return std::find(scan.begin(), scan.end(), path) != scan.end();
    };
    {
        // A terminal program that opened the port without a lock.
        platform::testing::PortHolderProcess holder({}, {pty.SlavePath()});
        ASSERT_TRUE(holder.Running());
        EXPECT_FALSE(listed());
        EXPECT_EQ(dlg.OpenPortForSession(path), -1);
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, u"Port ist nicht verfügbar!"s);
    }
    {
        // A device simulator holds the terminal's master beside the port: it is the line's other end.
        platform::testing::PortHolderProcess peer({pty.MasterFd()}, {pty.SlavePath()});
        ASSERT_TRUE(peer.Running());
        EXPECT_TRUE(listed());
        EXPECT_EQ(dlg.OpenPortForSession(path), 1);
    }
}

TEST(PortFailureTextTest, AccessDeniedAddsTheReasonAndTheRemedyAfterTheUsualText)
{
    using platform::PortAccess;
    using platform::SerialOpenError;
    struct Case {
        SerialOpenError error;
        PortAccess access;
        bool english;
        const char16_t* expected;
    };
    const PortAccess uucp{PortAccess::Openers::Group, "uucp"};
    const PortAccess rootOnly{PortAccess::Openers::OwnerOnly, "root"};
    const Case cases[] = {
        {SerialOpenError::Busy, uucp, true, u"Port is not available!"},
        {SerialOpenError::NotFound, {}, false, u"Port ist nicht verfügbar!"},
        {SerialOpenError::AccessDenied, uucp, true,
         u"Port is not available!\n\nThis user may not open /dev/ttyUSB0. On Linux the members of the group that "
         u"owns the device may, here \"uucp\": add the user to that group (sudo usermod -aG uucp $USER) and log "
         u"in again."},
        {SerialOpenError::AccessDenied, {}, false,
         u"Port ist nicht verfügbar!\n\nDieser Benutzer darf /dev/ttyUSB0 nicht öffnen. Unter Linux dürfen das die "
         u"Mitglieder der Gruppe, der das Gerät gehört, hier \"dialout\": den Benutzer in diese Gruppe aufnehmen "
         u"(sudo usermod -aG dialout $USER) und neu anmelden."},
        {SerialOpenError::AccessDenied, rootOnly, true,
         u"Port is not available!\n\nThis user may not open /dev/ttyUSB0. Only \"root\" may open the device, no "
         u"group may: an administrator can grant access (with a udev rule, say)."},
        {SerialOpenError::AccessDenied, rootOnly, false,
         u"Port ist nicht verfügbar!\n\nDieser Benutzer darf /dev/ttyUSB0 nicht öffnen. Nur \"root\" darf das "
         u"Gerät öffnen, keine Gruppe: ein Administrator kann es freigeben (etwa mit einer udev-Regel)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortFailureText(c.error, u"/dev/ttyUSB0"s, c.access, c.english),
                  std::u16string(c.expected));
    }
}

TEST_F(SerialLinkTest, CollectsBytesBySignExtensionAndSendsCommandsWhole)
{
    ASSERT_EQ(dlg.OpenPortForSession(platform::Utf8ToUtf16(pty.SlavePath())), 1);
    pty.Write(std::vector<uint8_t>{'B', 0xE4, 0xFF, 0x00, 'x'});
    ASSERT_TRUE(WaitForBytesAtThePort(5));
    std::u16string text;
    for (int i = 0; i < 50 && text.size() < 5; ++i) {
        dlg.ReadUntilQuiet(&text);
    }
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text.at(1), char16_t{0xFFE4});
    EXPECT_EQ(text.at(2), char16_t{0xFFFF});
    EXPECT_EQ(text.at(3), char16_t{0x0000});

    dlg.SendCommand("\rSreset\r");
    std::string sent;
    while (sent.size() < 8) {
        const auto bytes = pty.ReadSome(2s);
        if (bytes.empty()) {
            break;
        }
        sent.append(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(sent, "\rSreset\r");
}

TEST_F(SerialLinkTest, QuietReadEndsOnALineThatNeverFallsQuiet)
{
    ASSERT_EQ(dlg.OpenPortForSession(platform::Utf8ToUtf16(pty.SlavePath())), 1);
    std::atomic<bool> stop{false};
    std::thread babbler([&] {
        // Writes that wait for room keep the line's buffer full for as long as this thread gets to run.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!stop && std::chrono::steady_clock::now() < end) {
            pty.Write(std::string(256, 'x'), 100ms);
        }
    });
    // Each read starts with bytes waiting: a babbler that a busy machine holds back for longer than the
    // line's quiet gap ends a read early, but never leaves it empty.
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(WaitForBytesAtThePort(1));
    const auto sessionStart = Clock::now();
    std::u16string text;
    dlg.ReadUntilQuiet(&text);
    const auto sessionRead = Clock::now() - sessionStart;
    // The transfers' quiet reads (load and verify replies) end the same way.
    ASSERT_TRUE(WaitForBytesAtThePort(1));
    const auto transferStart = Clock::now();
    const std::string transferReply = ReadBytesUntilQuiet(dlg);
    const auto transferRead = Clock::now() - transferStart;
    const bool stillBabbling = !stop;
    stop = true;
    babbler.join();
    EXPECT_TRUE(stillBabbling);
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(transferReply.empty());
    // The bound is the point here; the margin covers a machine that lets the reader wait its turn.
    EXPECT_LT(sessionRead, CCorletteDlg::kReadUntilQuietBound + 15s);
    EXPECT_LT(transferRead, CCorletteDlg::kReadUntilQuietBound + 15s);
}

TEST_F(SerialLinkTest, ChunkedReplyKeepsOnlyItsNewestBytes)
{
    // A ZEZ device's answers to the chunks are kept up to a cap: a device that never stops talking cannot
    // fill the memory, and its report, which comes last, survives.
    struct Case {
        const char* name;
        std::string kept;  // collected before this read
        std::string incoming;
        size_t limit;
        std::string expected;
    };
    const std::string chatter(3000, '*');
    const Case cases[] = {
        {"reply within the cap", "", "Load beendet: 3 Pakete", 64, "Load beendet: 3 Pakete"},
        {"reply past the cap", "", chatter + "Load beendet: 3 Pakete", 12, "et: 3 Pakete"},
        {"earlier replies count towards the cap", "abcdef", "ghij", 8, "cdefghij"},
        {"earlier replies pushed out whole", "abcdef", chatter + "end", 5, "**end"},
    };
    ASSERT_EQ(dlg.OpenPortForSession(platform::Utf8ToUtf16(pty.SlavePath())), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pty.Write(c.incoming), c.incoming.size());
        ASSERT_TRUE(WaitForBytesAtThePort(static_cast<int>(c.incoming.size())));
        std::string reply = c.kept;
        ReadNewestUntilQuiet(dlg, reply, c.limit);
        EXPECT_EQ(reply, c.expected);
        EXPECT_EQ(BytesWaitingAtThePort(), 0);
    }
}

/// Opens `path` as the controller's port where the driver refuses every change of the line settings, and
/// ends the process with 0 when the open failed without a box, leaving the port open until ClosePort.
/// The terminal driver refuses settings to an orphaned process group in the background of the terminal it
/// controls, so this process makes the port its controlling terminal and gives the foreground away.
[[noreturn]] void OpenWhereTheDriverRefusesTheLineSettings(const std::string& path)
{
    std::signal(SIGTTOU, SIG_DFL);  // an ignored SIGTTOU would let the settings through
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
    int ready[2];
    if (::setsid() < 0 || ::pipe(ready) != 0) {
        _exit(10);
    }
    const int terminal = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
        _exit(11);
    }
    const pid_t foreground = ::fork();
    if (foreground == 0) {
        // Holds no handle on the port (nor the terminal's own), so that the port counts as free.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != ready[1]) {
                ::close(fd);
            }
        }
        ::setpgid(0, 0);
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        for (;;) {
            ::pause();
        }
    }
    char done = 0;
    if (foreground < 0 || ::read(ready[0], &done, 1) != 1 || ::tcsetpgrp(terminal, foreground) != 0) {
        _exit(12);
    }
    ::close(terminal);

    int result = 0;
    {
        FakeDialogControls ui;
        MemoryProfile profile;
        CCorletteDlg dlg{ui, profile, FirmwareTransfers()};
        if (dlg.OpenPortForSession(platform::Utf8ToUtf16(path)) != -1) {
            result = 20;
        } else if (!ui.Boxes().empty()) {
            result = 21;
        } else if (!HeldExclusively(path)) {
            result = 22;
        } else {
            dlg.ClosePort();
            result = HeldExclusively(path) ? 23 : 0;
        }
    }
    ::kill(foreground, SIGKILL);
    ::waitpid(foreground, nullptr, 0);
    _exit(result);
}

TEST(SerialLinkRefusal, LineSettingsTheDriverRefusesFailTheOpenWithoutABoxAndLeaveThePortOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim::PseudoTerminal pty;
    // 20: the open succeeded, 21: a box was shown, 22: the port was closed, 23: ClosePort left it open.
    EXPECT_EXIT(OpenWhereTheDriverRefusesTheLineSettings(pty.SlavePath()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corlette
