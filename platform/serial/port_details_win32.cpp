// Windows: a port's identity from SetupAPI. Each device of the Ports class names its COM port in its device
// key's PortName value; its friendly name and maker are registry properties, and the USB vendor, product and
// serial number are in its instance id ("USB\VID_0403&PID_6001\A600XYZ") or, for a port that is one
// function of a composite device or a vendor bus (FTDIBUS), in its parent's.
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/serial/port_details.h"
#include "platform/serial/port_device_keys_win32.h"
#include "platform/text/windows_text.h"

namespace platform {

namespace {

using win32::kBusReportedDescription;
using win32::kParent;
using win32::kPortsClass;

// the longest property text read; names and ids are far shorter
constexpr DWORD kMaxPropertyChars = 1024;

// Owns the SetupAPI list of the Ports class devices now present and frees it on every way out.
// Creating the list can fail, so check Get() against INVALID_HANDLE_VALUE before use.
class DeviceList {
public:
    DeviceList() : m_set(::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~DeviceList()
    {
        if (m_set != INVALID_HANDLE_VALUE) {
            ::SetupDiDestroyDeviceInfoList(m_set);
        }
    }
    // A copy would destroy the same list twice.
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    HDEVINFO Get() const { return m_set; }

private:
    HDEVINFO m_set;
};

// Takes the size in bytes as the system reports it, which usually counts the closing null: "COM5"
// comes as 10 bytes, is read as 5 characters and cut to 4.
std::string TextOf(const wchar_t* buffer, DWORD bytes)
{
    std::wstring text(buffer, std::min<DWORD>(bytes / sizeof(wchar_t), kMaxPropertyChars));
    text = text.substr(0, text.find(L'\0'));
    return win32::Narrow(text);
}

// Gives an empty text when the property is missing, is no plain string or does not fit the buffer;
// a long text is not cut short.
std::string RegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t buffer[kMaxPropertyChars + 1] = {};
    DWORD type = 0;
    DWORD size = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                             sizeof buffer - sizeof(wchar_t), &size) ||
        type != REG_SZ) {
        return {};
    }
    return TextOf(buffer, size);
}

// Counterpart of RegistryProperty for values addressed by a DEVPROPKEY, such as the parent's
// instance id, with the same empty result on failure.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, const DEVPROPKEY& key)
{
    wchar_t buffer[kMaxPropertyChars + 1] = {};
    DEVPROPTYPE type = 0;
    DWORD size = 0;
    if (!::SetupDiGetDevicePropertyW(set, &device, &key, &type, reinterpret_cast<BYTE*>(buffer),
                                     sizeof buffer - sizeof(wchar_t), &size, 0) ||
        type != DEVPROP_TYPE_STRING) {
        return {};
    }
    return TextOf(buffer, size);
}

// An empty result is harmless to the parser, which finds fewer than two parts in it and returns
// nothing.
std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    wchar_t buffer[kMaxPropertyChars + 1] = {};
    if (!::SetupDiGetDeviceInstanceIdW(set, &device, buffer, kMaxPropertyChars, nullptr)) {
        return {};
    }
    return win32::Narrow(buffer);
}

/// The COM name in the device's key ("COM5", upper case), or empty.
std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    // This call reports failure as INVALID_HANDLE_VALUE, not as null.
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t buffer[64] = {};
    DWORD type = 0;
    // Registry text may be stored without its null, so the last character is held back and stays
    // zero.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    const LONG status =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    std::string name = TextOf(buffer, size);
    // The names become map keys, and DescribeSerialPorts looks them up in upper case.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

struct Found {
    std::optional<UsbIdentity> usb;
    std::string friendlyName;
};

// Walks the device list once and maps each upper-case port name to its details; the map is empty
// when the list could not be made.
std::map<std::string, Found> PortsClassDevices()
{
    std::map<std::string, Found> found;
    const DeviceList list;
    if (list.Get() == INVALID_HANDLE_VALUE) {
        return found;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupAPI refuses the structure unless its size is filled in first.
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(list.Get(), index, &device)) {
            break;  // ERROR_NO_MORE_ITEMS
        }
        const std::string name = PortName(list.Get(), device);
        // A device without a port name cannot be matched to a port; of two with the same name the
        // first one stays.
        if (name.empty() || found.count(name) != 0) {
            continue;
        }
        Found entry;
        entry.friendlyName = RegistryProperty(list.Get(), device, SPDRP_FRIENDLYNAME);
        entry.usb = UsbIdentityFromInstanceId(InstanceId(list.Get(), device));
        // "USB\VID_0403&PID_6001&MI_00\6&1a2b&0&0000" yields the ids but no serial number, and an
        // id of another form yields nothing; in both cases the parent may know more.
        if (!entry.usb || entry.usb->serialNumber.empty()) {
            const std::optional<UsbIdentity> parent =
                UsbIdentityFromInstanceId(DeviceProperty(list.Get(), device, kParent));
            // The parent of a plain adapter is usually a hub. Unless its ids match the port's own,
            // taking its identity would give the port the hub's ids and serial number.
            if (parent && (!entry.usb || (parent->vendorId == entry.usb->vendorId &&
                                          parent->productId == entry.usb->productId))) {
                entry.usb = parent;
            }
        }
        // Filled in after the choice above, since taking the parent's identity replaces the whole
        // structure. Both texts are read from the port's own device, even when the ids came from
        // the parent.
        if (entry.usb) {
            entry.usb->manufacturer = RegistryProperty(list.Get(), device, SPDRP_MFG);
            entry.usb->product = DeviceProperty(list.Get(), device, kBusReportedDescription);
        }
        found.emplace(name, std::move(entry));
    }
    return found;
}

}  // namespace

std::vector<PortDetails> DescribeSerialPorts(const std::vector<PortCandidate>& ports,
                                             const PortDetailSources&)
{
    // Read once per call, so more ports do not mean more walks through the device list.
    const std::map<std::string, Found> devices = PortsClassDevices();
    std::vector<PortDetails> described;
    for (const PortCandidate& port : ports) {
        PortDetails details{port.path, port.displayName, std::nullopt, {}, {}};
        // The map's keys are bare names such as "COM5", so the display name is the key to look up,
        // not the path; "com5" is found too.
        std::string name = port.displayName;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (const auto it = devices.find(name); it != devices.end()) {
            details.usb = it->second.usb;
            details.friendlyName = it->second.friendlyName;
        }
        described.push_back(std::move(details));
    }
    return described;
}

}  // namespace platform
