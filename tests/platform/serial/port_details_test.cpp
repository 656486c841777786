// What a port's USB identity is made of, on every system: the Windows instance ids and the serial number
// look-up.
#include <gtest/gtest.h>

#include "platform/serial/port_details.h"

namespace {

using platform::UsbIdentity;

// Each id is parsed on its own, without asking the system, so the rows hold on every platform. The
// manufacturer and product texts stay empty because an instance id does not carry them.
TEST(PortDetailsTest, InstanceIdsGiveVendorProductAndSerialNumber)
{
    struct Case {
        const char* id;
        std::optional<UsbIdentity> usb;
    };
    // Hex digits come back in lower case: 10C4 gives "10c4". In the FTDIBUS form the parts are
    // joined by '+', and A600XYZA loses its last letter to give A600XYZ. An id of two digits, as
    // in VID_04, or a missing PID yields no identity at all rather than half of one.
    const Case cases[] = {
        {"USB\\VID_0403&PID_6001\\A600XYZ", UsbIdentity{"0403", "6001", "", "", "A600XYZ"}},
        {"usb\\vid_10C4&pid_EA60\\0001", UsbIdentity{"10c4", "ea60", "", "", "0001"}},
        // Windows' own id for a device without a serial number
        {"USB\\VID_1A86&PID_7523\\5&2A8B3C4D&0&2", UsbIdentity{"1a86", "7523", "", "", ""}},
        // one function of a composite device: the serial number is its parent's
        {"USB\\VID_2341&PID_0043&MI_00\\6&1A2B&0&0000", UsbIdentity{"2341", "0043", "", "", ""}},
        {"FTDIBUS\\VID_0403+PID_6001+A600XYZA\\0000", UsbIdentity{"0403", "6001", "", "", "A600XYZ"}},
        {"ACPI\\PNP0501\\1", std::nullopt},
        {"USB\\VID_04&PID_6001\\X", std::nullopt},
        {"USB\\VID_0403", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::UsbIdentityFromInstanceId(c.id), c.usb) << c.id;
    }
}

TEST(PortDetailsTest, APortIsFoundByItsAdaptersSerialNumberInAnyLetterCase)
{
    // A null serial makes a port without any USB identity, while "" makes a USB adapter that
    // reports no serial number. The look-up has to cope with both.
    const auto port = [](const char* name, const char* serial) {
        platform::PortDetails details{std::string("/dev/") + name, name, std::nullopt, {}, {}};
        if (serial != nullptr) {
            details.usb = UsbIdentity{"0403", "6001", "FTDI", "FT232R", serial};
        }
        return details;
    };
    // B7 and b7 differ only in letter case, so a search for either finds two ports, kept in list
    // order.
    const std::vector<platform::PortDetails> ports = {port("ttyS0", nullptr), port("ttyUSB0", "A600XYZ"),
                                                      port("ttyUSB1", ""), port("ttyUSB2", "B7"),
                                                      port("ttyUSB3", "b7")};
    const auto names = [&](const std::string& serial) {
        std::vector<std::string> found;
        for (const auto& p : platform::PortsWithUsbSerial(ports, serial)) {
            found.push_back(p.displayName);
        }
        return found;
    };
    EXPECT_EQ(names("a600xyz"), std::vector<std::string>{"ttyUSB0"});
    EXPECT_EQ(names("B7"), (std::vector<std::string>{"ttyUSB2", "ttyUSB3"}));
    EXPECT_TRUE(names("").empty()) << "no serial number matches the adapter without one";
    // The whole number must match: A600XY is one character short of A600XYZ and finds nothing.
    EXPECT_TRUE(names("A600XY").empty());
}

}  // namespace
