// The compatibility test of a PIC32 image against the device's identification. Random identifications and
// headers must never crash it; identifications built with the producer and hardware values at their places
// must accept a header holding both values and refuse one that lacks the hardware value.
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "corlette/transfer/firmware_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace corlette;

/// Sixteen printable characters from the input (a value field as the device pads it).
std::string Value(fuzz::Input& input)
{
    std::string value;
    for (int i = 0; i < 16; ++i) {
        value += static_cast<char>(0x21 + input.Byte() % 0x5E);
    }
    return value;
}

/// Printable bytes as the session keeps them.
std::u16string Printable(std::string_view bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

std::u16string Identification(bool english, const std::string& producer, const std::u16string& hardware)
{
    // "Bootloader:" CR LF puts the producer key 13 characters behind "Bootloader"
    return u"Bootloader:\r\n" + std::u16string(english ? u"Producer  : " : u"Hersteller: ") +
           Printable(producer) + u"\r\nHardware  : " + hardware + u"\r\n";
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

void CheckBuilt(fuzz::Input& input)
{
    const bool english = input.Flag();
    const std::string producer = Value(input);
    const std::string hardware = Value(input);
    const std::string filler(input.Rest().substr(0, 40));
    if (Contains(producer, "Hardware") || Contains(producer, "Bootloader") || Contains(filler, std::string(1, '\0'))) {
        return;
    }
    const std::u16string identification = Identification(english, producer, Printable(hardware));

    const std::string both = filler.substr(0, 20) + producer + hardware + filler;
    FUZZ_CHECK(IsFileCompatible(identification, both, english));
    // the other language's key does not stand where the producer key must
    FUZZ_CHECK(!IsFileCompatible(identification, both, !english));

    const std::string onlyProducer = filler.substr(0, 20) + producer;
    if (!Contains(onlyProducer, hardware)) {
        FUZZ_CHECK(!IsFileCompatible(identification, onlyProducer, english));
    }

    // an unprogrammed hardware value (sixteen 0xFF bytes as received) takes every file
    const std::u16string unprogrammed = Identification(english, producer, std::u16string(16, u'\xFFFF'));
    FUZZ_CHECK(IsFileCompatible(unprogrammed, std::string(), english));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // raw: identification bytes as received (sign-extended) and the header behind the first zero
    {
        fuzz::Input raw(data, size);
        const std::string_view idBytes = raw.Piece('\0');
        const std::string header(raw.Rest());
        const std::u16string identification = platform::DeviceBytesToText(idBytes);
        const bool german = IsFileCompatible(identification, header, false);
        // a firmware file is read for its first 100 bytes only: what stands behind them never counts
        FUZZ_CHECK(german == IsFileCompatible(identification, header.substr(0, kHeaderSize), false));
        FUZZ_CHECK(german == IsFileCompatible(identification, header + std::string(64, 'x'), false) ||
                   header.size() < kHeaderSize);
        (void)IsFileCompatible(identification, header, true);
    }
    CheckBuilt(input);
    return 0;
}
