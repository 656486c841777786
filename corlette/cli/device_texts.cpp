#include "corlette/cli/device_texts.h"

#include <QRegularExpression>

namespace corlette::cli {

namespace {

QStringList Lines(const QString& text)
{
    static const QRegularExpression kBreaks(QStringLiteral("[\\r\\n]+"));
    return text.split(kBreaks, Qt::SkipEmptyParts);
}

/// "Key   : value" or "Key:\tvalue" as label and value; false for a line without a colon.
bool SplitLabel(const QString& line, QString& label, QString& value)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0) {
        return false;
    }
    label = line.left(colon).simplified();
    value = line.mid(colon + 1).simplified();
    return !label.isEmpty();
}

QString FieldName(const QString& label)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"Hersteller", "producer"}, {"Producer", "producer"}, {"Hardware", "hardware"},
        {"Software", "software"},   {"Version", "version"},   {"Datum", "date"},
        {"Date", "date"},
    };
    for (const auto& [shown, name] : kNames) {
        if (label.compare(QLatin1String(shown), Qt::CaseInsensitive) == 0) {
            return QLatin1String(name);
        }
    }
    return {};
}

/// The part a section heading opens ("Firmware im Flash:" opens "flash"); empty for no heading.
QString SectionName(const QString& label)
{
    if (label.contains(QLatin1String("Flash"), Qt::CaseInsensitive)) {
        return QStringLiteral("flash");
    }
    if (label.contains(QLatin1String("Firmware"), Qt::CaseInsensitive)) {
        return QStringLiteral("firmware");
    }
    if (label.contains(QLatin1String("ootloader"), Qt::CaseInsensitive)) {
        return QStringLiteral("bootloader");
    }
    return {};
}

}  // namespace

QString OneLine(const QString& text)
{
    return text.simplified();
}

QStringList PanelLines(const QStringList& panels)
{
    QStringList lines;
    for (const QString& panel : panels) {
        for (const QString& line : Lines(panel)) {
            QString label;
            QString value;
            if (SplitLabel(line, label, value)) {
                lines << (value.isEmpty() ? label + u':' : label + QStringLiteral(": ") + value);
            } else if (!line.simplified().isEmpty()) {
                lines << line.simplified();
            }
        }
    }
    return lines;
}

std::vector<std::pair<QString, QString>> IdentificationFields(const QStringList& panels)
{
    std::vector<std::pair<QString, QString>> fields;
    auto add = [&fields](const QString& key, const QString& value) {
        for (const auto& field : fields) {
            if (field.first == key) {
                return;  // the first report of a field stands
            }
        }
        fields.emplace_back(key, value);
    };
    for (const QString& panel : panels) {
        QString section;
        for (const QString& line : Lines(panel)) {
            QString label;
            QString value;
            if (!SplitLabel(line, label, value)) {
                continue;
            }
            if (value.isEmpty()) {
                section = SectionName(label);
                continue;
            }
            const QString name = FieldName(label);
            if (name.isEmpty()) {
                continue;
            }
            if (name == QLatin1String("producer") || name == QLatin1String("hardware") || section.isEmpty()) {
                add(name, value);
            } else {
                add(section + u'_' + name, value);
            }
        }
    }
    return fields;
}

}  // namespace corlette::cli
