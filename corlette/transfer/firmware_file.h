#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corlette {

/// Firmware file kinds by device row: row 0 (PIC32) loads `.spic32` images in 512-byte blocks after the
/// compatibility test; rows 1 to 3 (ZEZ) load `.sx` files in chunks. Readout and verify exist for row 0 only.
enum class FirmwareKind { Pic32Image, ZezSoftware };

inline FirmwareKind FirmwareKindForRow(int deviceRow)
{
    return deviceRow == 0 ? FirmwareKind::Pic32Image : FirmwareKind::ZezSoftware;
}

/// Size of one block of a PIC32 image, of one chunk of a ZEZ file and of one readout packet.
constexpr std::size_t kBlockSize = 512;
/// The compatibility test searches the first 100 bytes of the file.
constexpr std::size_t kHeaderSize = 100;
/// The largest firmware file a load or verify reads, far above any flash of the devices.
constexpr std::size_t kFirmwareFileCap = std::size_t{64} * 1024 * 1024;

/// A PIC32 image that can be loaded or compared whole: at least one block, and nothing after the last
/// full block (those bytes would never reach the device).
inline bool IsWholeBlockImage(std::uint64_t length)
{
    return length > 0 && length % kBlockSize == 0;
}

/// Decides whether a PIC32 image may be loaded without asking. `identification` is the device's last menu
/// reply (`m_deviceReply`, cut to begin at "Bootloader", translated when English was shown), `header` the
/// first 100 bytes of the file, `english` the language flag that chose the translation.
///
/// The producer key ("Hersteller:", or "Producer  :" in English) must stand 13 characters after
/// "Bootloader"; the producer and hardware ("Hardware  :") values are the 16 characters that begin 12
/// characters after their keys. An unprogrammed hardware value (sixteen bytes 0xFF) accepts every file;
/// otherwise both values must occur in the header. Texts end at their first zero, as C strings do; received
/// characters compare with header bytes by their byte value. A value field that reaches past the end of the
/// identification text (its terminating zero may be part of the field) makes the file incompatible.
bool IsFileCompatible(std::u16string_view identification, std::string_view header, bool english);

}  // namespace corlette
