#pragma once

#include <windows.h>

#include <devpropdef.h>

// The SetupAPI names of what identifies a port, written out here so that nothing has to define the system's
// own GUID constants.
namespace platform::win32 {

/// GUID_DEVCLASS_PORTS: serial and parallel ports
inline const GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
/// DEVPKEY_Device_BusReportedDeviceDesc: the product string the USB device itself reports
inline const DEVPROPKEY kBusReportedDescription = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};
/// DEVPKEY_Device_Parent: the instance id of the device above this one
inline const DEVPROPKEY kParent = {
    {0x4340a6c5, 0x93fa, 0x4706, {0x97, 0x2c, 0x7b, 0x64, 0x80, 0x08, 0xa5, 0xa7}}, 8};

}  // namespace platform::win32
