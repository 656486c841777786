/*
 * Writes a digest as hexadecimal text, the high half of each byte first: 0xA5 becomes "a5".
 */
#include "platform/files/sha256.h"

namespace platform {

std::string ToHex(const Sha256Digest& digest)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

}  // namespace platform
