#pragma once

#include <QString>

namespace corlette::cli {

/// A device text (a box, a panel, a device's report) on one line: line breaks and tabs become single
/// spaces.
QString OneLine(const QString& text);

}  // namespace corlette::cli
