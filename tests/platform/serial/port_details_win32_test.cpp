// The Windows port details against devices of the Ports class the test enters into SetupAPI itself (Wine
// keeps them in its registry): COM5 as an FTDI adapter with its serial number in its instance id, COM6 as one
// function of a composite board, a device whose port is not asked for, and COM9 that SetupAPI does not know.
// Each device is removed again at the end.
#include <windows.h>

#include <setupapi.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/serial/port_details.h"
#include "platform/serial/port_device_keys_win32.h"
#include "platform/serial/port_enumeration.h"

// in setupapi.dll and its import library since Vista, but not in every MinGW header
extern "C" BOOL WINAPI SetupDiSetDevicePropertyW(HDEVINFO set, PSP_DEVINFO_DATA device, const DEVPROPKEY* key,
                                                 DEVPROPTYPE type, const BYTE* buffer, DWORD size,
                                                 DWORD flags);

namespace {

using platform::win32::kBusReportedDescription;
using platform::win32::kParent;
using platform::win32::kPortsClass;

/// A device of the Ports class, registered for the life of the object.
class FakePortDevice {
public:
    FakePortDevice(const wchar_t* instanceId, const wchar_t* portName, const wchar_t* friendlyName,
                   const wchar_t* maker, const wchar_t* product)
        : m_set(::SetupDiCreateDeviceInfoList(&kPortsClass, nullptr))
    {
        m_device.cbSize = sizeof m_device;
        if (m_set == INVALID_HANDLE_VALUE ||
            !::SetupDiCreateDeviceInfoW(m_set, instanceId, &kPortsClass, nullptr, nullptr, 0, &m_device)) {
            m_problem = "SetupDiCreateDeviceInfoW failed: " + std::to_string(::GetLastError());
            return;
        }
        m_created = true;
        const auto setText = [this](DWORD property, const wchar_t* text) {
            return ::SetupDiSetDeviceRegistryPropertyW(
                m_set, &m_device, property, reinterpret_cast<const BYTE*>(text),
                static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
        };
        if (!setText(SPDRP_FRIENDLYNAME, friendlyName) || !setText(SPDRP_MFG, maker) ||
            !setText(SPDRP_HARDWAREID, instanceId)) {
            m_problem = "a registry property could not be set: " + std::to_string(::GetLastError());
            return;
        }
        if (!::SetupDiRegisterDeviceInfo(m_set, &m_device, 0, nullptr, nullptr, nullptr)) {
            m_problem = "SetupDiRegisterDeviceInfo failed: " + std::to_string(::GetLastError());
            return;
        }
        const HKEY key =
            ::SetupDiCreateDevRegKeyW(m_set, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        if (key == INVALID_HANDLE_VALUE) {
            m_problem = "SetupDiCreateDevRegKeyW failed: " + std::to_string(::GetLastError());
            return;
        }
        ::RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                         static_cast<DWORD>((wcslen(portName) + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
        if (!SetProperty(kBusReportedDescription, product)) {
            m_problem = "the product string could not be set: " + std::to_string(::GetLastError());
        }
    }

    /// A device property Windows itself sets (Wine lets the test do it).
    bool SetProperty(const DEVPROPKEY& key, const wchar_t* text)
    {
        return ::SetupDiSetDevicePropertyW(m_set, &m_device, &key, DEVPROP_TYPE_STRING,
                                           reinterpret_cast<const BYTE*>(text),
                                           static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)), 0);
    }
    ~FakePortDevice()
    {
        if (m_created) {
            ::SetupDiRemoveDevice(m_set, &m_device);
        }
        if (m_set != INVALID_HANDLE_VALUE) {
            ::SetupDiDestroyDeviceInfoList(m_set);
        }
    }
    FakePortDevice(const FakePortDevice&) = delete;
    FakePortDevice& operator=(const FakePortDevice&) = delete;

    const std::string& Problem() const { return m_problem; }

private:
    HDEVINFO m_set;
    SP_DEVINFO_DATA m_device{};
    bool m_created = false;
    std::string m_problem;
};

TEST(PortDetailsWin32Test, APortGetsItsFriendlyNameAndUsbIdentityFromSetupApi)
{
    FakePortDevice adapter(L"USB\\VID_0403&PID_6001\\A600XYZ", L"COM5", L"USB Serial Port (COM5)", L"FTDI",
                           L"FT232R USB UART");
    ASSERT_EQ(adapter.Problem(), "");
    // one function of a composite board: the serial number is the parent device's
    FakePortDevice board(L"USB\\VID_2341&PID_0043&MI_00\\6&1A2B&0&0000", L"COM6", L"Arduino Uno (COM6)",
                         L"Arduino LLC", L"Uno");
    ASSERT_EQ(board.Problem(), "");
    ASSERT_TRUE(board.SetProperty(kParent, L"USB\\VID_2341&PID_0043\\85736323")) << ::GetLastError();
    FakePortDevice elsewhere(L"USB\\VID_10C4&PID_EA60\\0001", L"COM77", L"CP210x (COM77)", L"Silicon Labs",
                             L"CP2102");
    ASSERT_EQ(elsewhere.Problem(), "");

    const auto details = platform::DescribeSerialPorts(
        {{"\\\\.\\COM5", "COM5"}, {"\\\\.\\COM6", "COM6"}, {"\\\\.\\COM9", "COM9"}},
        platform::PortDetailSources{});
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].path, "\\\\.\\COM5");
    EXPECT_EQ(details[0].friendlyName, "USB Serial Port (COM5)");
    ASSERT_TRUE(details[0].usb.has_value());
    EXPECT_EQ(details[0].usb->vendorId, "0403");
    EXPECT_EQ(details[0].usb->productId, "6001");
    EXPECT_EQ(details[0].usb->serialNumber, "A600XYZ");
    EXPECT_EQ(details[0].usb->manufacturer, "FTDI");
    EXPECT_EQ(details[0].usb->product, "FT232R USB UART");
    const platform::UsbIdentity uno{"2341", "0043", "Arduino LLC", "Uno", "85736323"};
    EXPECT_EQ(details[1], (platform::PortDetails{"\\\\.\\COM6", "COM6", uno, "", "Arduino Uno (COM6)"}));
    EXPECT_EQ(details[2], (platform::PortDetails{"\\\\.\\COM9", "COM9", std::nullopt, "", ""}))
        << "COM9 has no device of the Ports class";

    const auto found = platform::PortsWithUsbSerial(details, "a600xyz");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "\\\\.\\COM5");
}

}  // namespace
