// The Linux port details against a sysfs tree and a by-id folder the test builds: an FTDI adapter (the tty
// below a usb-serial port below the interface), a CDC ACM board (the tty below the interface), a UART on the
// platform bus and a pseudo-terminal that sysfs does not know.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/serial/port_details.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::PortDetails;
using platform::UsbIdentity;

class PortDetailsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string ftdi = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        Attributes(ftdi, {{"idVendor", "0403\n"},
                          {"idProduct", "6001\n"},
                          {"manufacturer", "FTDI\n"},
                          {"product", "FT232R USB UART\n"},
                          {"serial", "A600XYZ\n"}});
        ClassTty("ttyUSB0", ftdi + "/1-2:1.0/ttyUSB0/tty/ttyUSB0", "../../../ttyUSB0");
        // a device string with a control character and trailing blanks; no serial number
        const std::string acm = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3";
        Attributes(acm,
                   {{"idVendor", "2341"}, {"idProduct", "0043\n"}, {"manufacturer", "Ard\x1b[2Juino \n"}});
        ClassTty("ttyACM0", acm + "/1-3:1.0/tty/ttyACM0", "../..");
        // USB attributes above the sysfs root are no part of it
        Attributes("", {{"idVendor", "dead"}, {"idProduct", "beef"}});
        ClassTty("ttyS0", "sys/devices/platform/serial8250/tty/ttyS0", "../..");
        for (const char* name : {"dev/ttyUSB0", "dev/ttyACM0", "dev/ttyS0", "dev/pts/3"}) {
            Attributes(fs::path(name).parent_path().string(), {{fs::path(name).filename().string(), ""}});
        }
        fs::create_directories(m_root.File("by-id"));
        fs::create_symlink("../dev/ttyUSB0",
                           m_root.File("by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0"));
        fs::create_symlink("../dev/ttyUSB9", m_root.File("by-id/usb-gone-if00-port0"));
    }

    void Attributes(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& values)
    {
        fs::create_directories(m_root.File(folder.empty() ? "." : folder));
        for (const auto& [name, value] : values) {
            m_root.Write(folder.empty() ? name : folder + "/" + name, value);
        }
    }

    /// /sys/class/tty/NAME as the kernel makes it: a link to the tty in the device tree, whose `device` link
    /// leads to its parent device.
    void ClassTty(const std::string& name, const std::string& ttyFolder, const std::string& deviceLink)
    {
        fs::create_directories(m_root.File(ttyFolder));
        fs::create_symlink(deviceLink, m_root.File(ttyFolder + "/device"));
        fs::create_directories(m_root.File("sys/class/tty"));
        fs::create_symlink(fs::path("../../") / fs::path(ttyFolder).lexically_relative("sys"),
                           m_root.File("sys/class/tty/" + name));
    }

    platform::PortDetailSources Sources() const { return {m_root.File("sys"), m_root.File("by-id")}; }

    platform_tests::TempFolder m_root;
};

TEST_F(PortDetailsLinuxTest, EachPortGetsItsUsbIdentityAndByIdLink)
{
    const std::vector<platform::PortCandidate> ports = {{m_root.File("dev/ttyS0"), "ttyS0"},
                                                        {m_root.File("dev/ttyUSB0"), "ttyUSB0"},
                                                        {m_root.File("dev/ttyACM0"), "ttyACM0"},
                                                        {m_root.File("dev/pts/3"), "pts/3"}};
    const std::vector<PortDetails> expected = {
        {m_root.File("dev/ttyS0"), "ttyS0", std::nullopt, "", ""},
        {m_root.File("dev/ttyUSB0"), "ttyUSB0",
         UsbIdentity{"0403", "6001", "FTDI", "FT232R USB UART", "A600XYZ"},
         m_root.File("by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0"), ""},
        {m_root.File("dev/ttyACM0"), "ttyACM0", UsbIdentity{"2341", "0043", "Ard\x1b[2Juino", "", ""}, "",
         ""},
        {m_root.File("dev/pts/3"), "pts/3", std::nullopt, "", ""},
    };
    EXPECT_EQ(platform::DescribeSerialPorts(ports, Sources()), expected);
}

TEST_F(PortDetailsLinuxTest, APortGivenByItsByIdLinkIsTheSameAdapter)
{
    const std::string link = m_root.File("by-id/usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0");
    const auto details = platform::DescribeSerialPorts({{link, "by-id"}}, Sources());
    ASSERT_EQ(details.size(), 1u);
    ASSERT_TRUE(details[0].usb.has_value());
    EXPECT_EQ(details[0].usb->serialNumber, "A600XYZ");
    EXPECT_EQ(details[0].byIdPath, link);
}

TEST_F(PortDetailsLinuxTest, MissingFoldersGiveNoDetailsAndNoFailure)
{
    const platform::PortDetailSources nowhere{m_root.File("no-sys"), m_root.File("no-by-id")};
    const auto details = platform::DescribeSerialPorts({{m_root.File("dev/ttyUSB0"), "ttyUSB0"}}, nowhere);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], (PortDetails{m_root.File("dev/ttyUSB0"), "ttyUSB0", std::nullopt, "", ""}));
}

}  // namespace
