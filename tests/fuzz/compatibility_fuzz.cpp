// The compatibility test of a PIC32 image against the device's identification. Random identifications and
// headers must never crash it; identifications built with the producer and hardware values at their places
// must accept a header holding both values and refuse one that lacks the hardware value.
#include <QByteArray>
#include <QString>

#include "corlette/transfer/firmware_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace corlette;

/// Sixteen printable characters from the input (a value field as the device pads it).
QByteArray Value(fuzz::Input& input)
{
    QByteArray value;
    for (int i = 0; i < 16; ++i) {
        value.append(static_cast<char>(0x21 + input.Byte() % 0x5E));
    }
    return value;
}

QString Identification(bool english, const QByteArray& producer, const QString& hardware)
{
    // "Bootloader:" CR LF puts the producer key 13 characters behind "Bootloader"
    return QStringLiteral("Bootloader:\r\n") +
           QString::fromUtf16(english ? u"Producer  : " : u"Hersteller: ") + QString::fromLatin1(producer) +
           QStringLiteral("\r\nHardware  : ") + hardware + QStringLiteral("\r\n");
}

void CheckBuilt(fuzz::Input& input)
{
    const bool english = input.Flag();
    const QByteArray producer = Value(input);
    const QByteArray hardware = Value(input);
    const std::string_view fillerBytes = input.Rest();
    const QByteArray filler = QByteArray(fillerBytes.data(), qsizetype(fillerBytes.size())).left(40);
    if (producer.contains("Hardware") || producer.contains("Bootloader") || filler.contains('\0')) {
        return;
    }
    const QString identification = Identification(english, producer, QString::fromLatin1(hardware));

    const QByteArray both = filler.left(20) + producer + hardware + filler;
    FUZZ_CHECK(IsFileCompatible(identification, both, english));
    // the other language's key does not stand where the producer key must
    FUZZ_CHECK(!IsFileCompatible(identification, both, !english));

    const QByteArray onlyProducer = filler.left(20) + producer;
    if (!onlyProducer.contains(hardware)) {
        FUZZ_CHECK(!IsFileCompatible(identification, onlyProducer, english));
    }

    // an unprogrammed hardware value (sixteen 0xFF bytes as received) takes every file
    const QString unprogrammed = Identification(english, producer, QString(16, QChar(char16_t(0xFFFF))));
    FUZZ_CHECK(IsFileCompatible(unprogrammed, QByteArray(), english));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // raw: identification bytes as received (sign-extended) and the header behind the first zero
    {
        fuzz::Input raw(data, size);
        const std::string_view idBytes = raw.Piece('\0');
        const std::string_view header = raw.Rest();
        QString identification;
        for (const char byte : idBytes) {
            identification.append(
                QChar(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(byte)))));
        }
        const QByteArray headerBytes(header.data(), qsizetype(header.size()));
        const bool german = IsFileCompatible(identification, headerBytes, false);
        // a firmware file is read for its first 100 bytes only: what stands behind them never counts
        FUZZ_CHECK(german == IsFileCompatible(identification, headerBytes.left(qsizetype(kHeaderSize)), false));
        FUZZ_CHECK(german == IsFileCompatible(identification, headerBytes + QByteArray(64, 'x'), false) ||
                   headerBytes.size() < qsizetype(kHeaderSize));
        (void)IsFileCompatible(identification, headerBytes, true);
    }
    CheckBuilt(input);
    return 0;
}
