#pragma once

// The devices the program knows, as rows of the device list; the engine's commands and every front end name a
// device by its row.
namespace corlette {

// Device list rows: row 0 is the PIC32 device, rows 1 to 3 are ZEZ devices. No selection is -1.
constexpr int kRowPic32 = 0;
constexpr int kDeviceRowCount = 4;
/// The device list's rows as the dialog shows them.
inline constexpr const char16_t* kDeviceRowNames[kDeviceRowCount] = {u"Alderon 6", u"QV380 MUX",
                                                                     u"Interface K2/3TX7", u"Corvid 4a/5a"};

}  // namespace corlette
