#include "larkspan/cli/file_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace larkspan::cli {

std::optional<FileDigest> digestOfFile(const QString& path)
{
    // a FIFO or a device would never end, or block the open
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return std::nullopt;
    }
    return FileDigest{file.size(), QString::fromLatin1(hash.result().toHex())};
}

}  // namespace larkspan::cli
