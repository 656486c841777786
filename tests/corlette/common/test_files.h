#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace corlette::test {

using Bytes = std::vector<uint8_t>;

/// Writes `bytes` as the whole content of the file `path`; false when it could not be written.
inline bool WriteBytes(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

/// The whole content of the file `path`; empty when it cannot be read.
inline Bytes ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

/// A PIC32 image of `size` bytes (at least 40) whose header names the simulated device (Quorvane GmbH,
/// ALDERON6-R2), so that the compatibility test lets it through.
inline Bytes CompatibleImage(size_t size)
{
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 13 + 5) & 0xFF);
    }
    const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
    std::copy(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(std::min(header.size(), size)),
              image.begin());
    return image;
}

}  // namespace corlette::test
