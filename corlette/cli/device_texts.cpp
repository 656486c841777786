#include "corlette/cli/device_texts.h"

#include "corlette/engine/device_identification.h"

namespace corlette::cli {

QString OneLine(const QString& text)
{
    return QString::fromStdU16String(Simplified(text.toStdU16String()));
}

}  // namespace corlette::cli
