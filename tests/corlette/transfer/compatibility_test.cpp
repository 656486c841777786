#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "corlette/transfer/firmware_file.h"

namespace corlette {
namespace {

/// Received bytes as the session keeps them (each byte one character, by sign extension).
std::u16string Received(const std::string& bytes)
{
    return platform::DeviceBytesToText(bytes);
}

std::string Bytes(const std::string& bytes)
{
    return bytes;
}

const std::string kProducer = "Quorvane GmbH   ";  // 16 characters
const std::string kHardware = "ALDERON6-R2     ";

/// A menu reply: "Bootloader" at 2, the producer key `gap` characters behind it, then the hardware line.
std::string Reply(int gap = 13,
                  const std::string& key = "Hersteller:", const std::string& hardware = kHardware)
{
    std::string text = "\r\nBootloader:";
    text += std::string(static_cast<size_t>(gap - 11), ' ');
    text += key + " " + kProducer + "\r\n";
    text += "Hardware  : " + hardware + "\r\nBootloader: V2.04 14.03.2025\r\n";
    return text;
}

std::string Header(const std::string& inside)
{
    std::string header = "SPIC32" + inside;
    header.resize(100, 'x');
    return header;
}

struct Case {
    const char* name;
    std::string identification;
    std::string header;
    bool english;
    bool compatible;
};

class Compatibility : public ::testing::TestWithParam<Case> {};

TEST_P(Compatibility, Decides)
{
    const Case& c = GetParam();
    EXPECT_EQ(IsFileCompatible(Received(c.identification), Bytes(c.header), c.english), c.compatible);
}

const std::string kFF16(16, '\xFF');

INSTANTIATE_TEST_SUITE_P(
    Table, Compatibility,
    ::testing::Values(
        Case{"BothValuesInHeader", Reply(), Header(kProducer + "--" + kHardware), false, true},
        Case{"ValuesInEitherOrder", Reply(), Header(kHardware + kProducer), false, true},
        Case{"ProducerMissing", Reply(), Header(kHardware), false, false},
        Case{"HardwareMissing", Reply(), Header(kProducer), false, false},
        Case{"KeyFourteenBehindMarker", Reply(14), Header(kProducer + kHardware), false, false},
        Case{"KeyTwelveBehindMarker", Reply(12), Header(kProducer + kHardware), false, false},
        Case{"UnprogrammedHardwareAcceptsAnything", Reply(13, "Hersteller:", kFF16), "", false, true},
        Case{"FifteenFFIsNotUnprogrammed", Reply(13, "Hersteller:", std::string(15, '\xFF') + " "), "", false,
             false},
        Case{"HardwareBehindZeroByte", Reply(), Header(kProducer + std::string(1, '\0') + kHardware), false,
             false},
        Case{"ValuesBeyondByte100", Reply(), std::string(100, 'x') + kProducer + kHardware, false, false},
        Case{"EnglishKeyWithEnglishFlag", Reply(13, "Producer  :"), Header(kProducer + kHardware), true,
             true},
        Case{"GermanTextWithEnglishFlag", Reply(), Header(kProducer + kHardware), true, false},
        Case{"EnglishTextWithGermanFlag", Reply(13, "Producer  :"), Header(kProducer + kHardware), false,
             false},
        Case{"TranslatedHardwareValue", Reply(13, "Hersteller:", "ALD6 4fold       "),
             Header(kProducer + "ALD6 4fach       "), false, false},
        Case{"NeitherMarkerNorKey", "Kein aktives Ger\xE4t angeschlossen!", Header(kProducer + kHardware),
             false, false},
        // Without "Bootloader" a key at position 12 still stands 13 behind "nothing" (-1).
        Case{"KeyAtTwelveWithoutMarker",
             "123456789012Hersteller: " + kProducer + "\r\nHardware  : " + kHardware,
             Header(kProducer + kHardware), false, true},
        // Without the hardware key the value is read from positions 11 to 26.
        Case{"HardwareKeyMissing", "Bootloader:  Hersteller: " + kProducer + "\r\n",
             Header(kProducer + "  Hersteller: Qu"), false, true},
        // A byte 0x80 and above is received as U+FF80.. and matches only the same byte in the file.
        Case{"HighBytesMatchByByte", Reply(13, "Hersteller:", "GER\xC4T 7         "),
             Header(kProducer + "GER\xC4T 7         "), false, true},
        Case{"HighBytesDifferentByte", Reply(13, "Hersteller:", "GER\xC4T 7         "),
             Header(kProducer + "GER\xE4T 7         "), false, false},
        // The field may take the terminating zero as its sixteenth character...
        Case{"FieldEndsAtTerminator",
             "\r\nBootloader:  Hersteller: " + kProducer + "Hardware  : " + kHardware.substr(0, 15),
             Header(kProducer + kHardware.substr(0, 15)), false, true},
        // ... but a field that reaches further makes the file incompatible.
        Case{"FieldPastTheEnd", "\r\nBootloader:  Hersteller: " + kProducer + "Hardware  : ALD",
             Header(kProducer + "ALD"), false, false},
        Case{"ProducerPastTheEnd", "\r\nBootloader:  Hersteller: Quorv", Header("Quorv"), false, false},
        Case{"EmptyHeader", Reply(), "", false, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(Compatibility, SearchesOnlyTheFirstHundredBytes)
{
    // Values that straddle byte 100 are not found.
    std::string header(90, 'x');
    header += kProducer + kHardware;
    EXPECT_FALSE(IsFileCompatible(Received(Reply()), Bytes(header), false));
    header = kProducer + kHardware;
    header.resize(300, 'x');
    EXPECT_TRUE(IsFileCompatible(Received(Reply()), Bytes(header), false));
}

TEST(Compatibility, IdentificationEndsAtItsFirstZero)
{
    std::string text = Reply();
    text.insert(1, 1, '\0');  // the marker and keys now stand behind the end of the text
    EXPECT_FALSE(IsFileCompatible(Received(text), Bytes(Header(kProducer + kHardware)), false));
}

}  // namespace
}  // namespace corlette
