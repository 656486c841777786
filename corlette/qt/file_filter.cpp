/*
 * Converts a '|'-separated Windows filter by walking it in description and pattern pairs, one Qt
 * filter per pair.
 */
#include "corlette/qt/file_filter.h"

namespace corlette {

QStringList NameFiltersFromWindowsFilter(const QString& filter)
{
    QStringList parts = filter.split(QChar(u'|'));
    QStringList result;
    // "Hex (*.hex)|*.hex||" splits into four parts, the last two empty; a last part without a
    // partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString windowsPatterns = parts[i + 1].trimmed();
        if (description.isEmpty() && windowsPatterns.isEmpty()) {
            break;  // the "||" end
        }
        QStringList patterns;
        for (const QString& pattern : windowsPatterns.split(QChar(u';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns.append(trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (patterns.isEmpty()) {
            patterns.append(QStringLiteral("*"));
        }
        QString name = description;
        const QString shownPatterns = QStringLiteral("(") + windowsPatterns + QStringLiteral(")");
        // The comparison uses the patterns as written, before "*.*" became "*": "All (*.*)|*.*"
        // loses its ending and comes out as "All (*)".
        if (name.endsWith(shownPatterns)) {
            name.chop(shownPatterns.size());
            name = name.trimmed();
        }
        result.append((name.isEmpty() ? QString() : name + QChar(u' ')) + QStringLiteral("(") +
                      patterns.join(QChar(u' ')) + QStringLiteral(")"));
    }
    return result;
}

}  // namespace corlette
