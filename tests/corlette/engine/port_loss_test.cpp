// A port that goes away (a USB adapter pulled out) during a search or a session, and comes back: the real
// controller against the bootloader simulator, whose pseudo-terminal is closed for the unplugging and opened
// anew behind the same link name for the plug-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/serial/port_enumeration.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/corlette/common/device_rig.h"
#include "tests/corlette/common/engine_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using sim::bootloader::DeviceSettings;
using testing::Pic32Device;
using testing::TickUntil;
using testing::ZezDevice;

/// A link name in the temporary folder, unique to this process and case, as a USB adapter's port name.
std::string LinkName(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("corlette-portloss-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// The serial layer tells a device that has gone from a quiet line.
TEST(SerialPortLossTest, HangUpIsToldFromAQuietLine)
{
    platform::SerialPort port;
    sim::PseudoTerminal pty;
    ASSERT_EQ(port.Open(pty.SlavePath()), platform::SerialOpenError::None);
    ASSERT_TRUE(port.Configure(115200));
    port.SetReadTimeouts({200, 0, 200});
    uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_FALSE(port.Lost()) << "a quiet line is no lost device";
    EXPECT_TRUE(port.CheckPresent());

    pty.Unplug();
    EXPECT_FALSE(port.CheckPresent());
    EXPECT_TRUE(port.Lost());

    // Each way of meeting the loss reports it, and the read that meets it does not wait out its time-out.
    platform::SerialPort reader;
    sim::PseudoTerminal other;
    ASSERT_EQ(reader.Open(other.SlavePath()), platform::SerialOpenError::None);
    reader.SetReadTimeouts({2000, 0, 2000});
    other.Unplug();
    const auto start = Clock::now();
    EXPECT_FALSE(reader.ReadByte(byte));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(reader.Lost());
    EXPECT_EQ(reader.Write("\rSmenu\r"), 0u);
    reader.Close();
    EXPECT_FALSE(reader.Lost()) << "closing the port forgets the loss";

    platform::SerialPort writer;
    sim::PseudoTerminal third;
    ASSERT_EQ(writer.Open(third.SlavePath()), platform::SerialOpenError::None);
    third.Unplug();
    EXPECT_EQ(writer.Write("BoOt\r"), 0u);
    EXPECT_TRUE(writer.Lost());
}

struct LossCase {
    const char* name;
    bool pic32;
    bool inSession;  // pulled out during a session; otherwise during the search
};

class PortLossTest : public ::testing::TestWithParam<LossCase>, protected testing::EngineRig {
protected:
    std::u16string Status() { return ui.State(kIdStatusLine).text; }
};

TEST_P(PortLossTest, EndsAtOnceGivesTheControlsBackAndResumesWhenThePortIsBack)
{
    const LossCase& c = GetParam();
    DeviceSettings settings = c.pic32 ? Pic32Device() : ZezDevice();
    const std::string link = LinkName(c.name);
    settings.linkPath = link;
    StartEngine(settings, c.pic32 ? 0 : 1);
    ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.searching && v.portOpen; }));
    if (c.inSession) {
        device->PowerOn();
        ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.sessionActive && v.sessionPolls >= 1; }, 30s));
        ASSERT_EQ(Status(), u"Gerät angeschlossen und bereit"s);
    }

    device->Unplug();
    const auto pulled = Clock::now();
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return Status() == u"Port ist nicht verfügbar!"s; }, 20s));
    EXPECT_LT(Clock::now() - pulled, 5s) << "the product reacts within a second";
    EXPECT_FALSE(engine->View().sessionActive);
    EXPECT_FALSE(engine->View().searching);
    EXPECT_TRUE(ui.Boxes().empty()) << "no box: the person is plugging the cable back in";
    // The controls as after a fresh start.
    EXPECT_TRUE(ui.State(kIdPortList).enabled);
    EXPECT_TRUE(ui.State(kIdDeviceList).enabled);
    EXPECT_TRUE(ui.State(kIdStopStart).enabled);
    EXPECT_FALSE(ui.State(kIdDisconnect).enabled);
    EXPECT_FALSE(ui.State(kIdFirmwareToFile).enabled);
    EXPECT_EQ(ui.State(kIdLeftPanel).text, u"Kein aktives Gerät angeschlossen!"s);
    // The port list was refreshed: the port is gone from it.
    EXPECT_EQ(ui.ComboSelection(kIdPortList), -1);
    EXPECT_TRUE(engine->View().portPath.empty());
    EXPECT_EQ(platform::Utf16ToUtf8(engine->View().lostPortPath), link);
    EXPECT_EQ(engine->View().portLosses, 1u);

    // Plugged in again: the search resumes by itself on the same port with the stored device row.
    device->PlugIn();
    device->PowerOn();
    ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.sessionActive; }, 30s));
    EXPECT_EQ(platform::Utf16ToUtf8(engine->View().portPath), link);
    EXPECT_TRUE(engine->View().lostPortPath.empty());
    EXPECT_EQ(ui.ComboSelection(kIdDeviceList), c.pic32 ? 0 : 1);
    EXPECT_EQ(platform::Utf16ToUtf8(profile.GetString(u"PrevCOM", u"")), link);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return Status() == u"Gerät angeschlossen und bereit"s; }));
    EXPECT_TRUE(ui.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Phases, PortLossTest,
                         ::testing::Values(LossCase{"Pic32Session", true, true},
                                           LossCase{"Pic32Search", true, false},
                                           LossCase{"ZezSession", false, true},
                                           LossCase{"ZezSearch", false, false}),
                         [](const ::testing::TestParamInfo<LossCase>& param) { return std::string(param.param.name); });

// Choosing another port meanwhile ends the watch for the one that went away.
class PortLossChoiceTest : public ::testing::Test, protected testing::EngineRig {};

TEST_F(PortLossChoiceTest, ChoosingAPortEndsTheWatch)
{
    sim::PseudoTerminal other;
    DeviceSettings settings = Pic32Device();
    const std::string link = LinkName("choice");
    settings.linkPath = link;
    StartEngine(settings, 0);
    engine->AlsoListPort(other.SlavePath());
    ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.searching && v.portOpen; }));
    device->Unplug();
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView& v) { return platform::Utf16ToUtf8(v.lostPortPath) == link; }));

    ASSERT_TRUE(engine->ChoosePort(platform::Utf8ToUtf16(platform::PortDisplayName(other.SlavePath()))));
    EXPECT_TRUE(engine->View().lostPortPath.empty());
    EXPECT_EQ(platform::Utf16ToUtf8(engine->View().portPath), other.SlavePath());
}

}  // namespace
}  // namespace corlette
