#pragma once

#include <QString>
#include <QStringList>

namespace corlette {

/// Turns a Windows file-dialog filter ("desc|pattern|desc|pattern||") into Qt name filters
/// ("desc (patterns)"). The description is kept; a pattern it already ends with in parentheses is not
/// repeated. Patterns separated by ';' become space-separated, and "*.*" becomes "*" (every file, as on
/// Windows, also those without a dot).
QStringList NameFiltersFromWindowsFilter(const QString& filter);

}  // namespace corlette
