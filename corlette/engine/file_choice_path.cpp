#include "corlette/engine/file_choice.h"

namespace corlette {
namespace {

const QString kEllipsis = QStringLiteral("...");

/// How a path begins: its separator, the length of the root part that is never cut ("C:\" 3, "\\" 2,
/// "/" or "\" 1, none 0) and the index of the root's separator (-1 when the root has none).
struct PathLayout {
    QChar separator;
    qsizetype prefix = 0;
    qsizetype rootSeparator = -1;
};

PathLayout LayoutOf(const QString& path)
{
    PathLayout layout;
    layout.separator = path.contains(u'\\') ? QChar(u'\\') : QChar(u'/');
    const QChar sep = layout.separator;
    if (sep == u'\\' && path.size() >= 3 && path[1] == u':' && path[2] == sep) {
        layout.prefix = 3;  // drive: C:\ .
        layout.rootSeparator = 2;
    } else if (path.size() >= 2 && path[0] == sep && path[1] == sep) {
        layout.prefix = 2;  // network path: \\server\share
        layout.rootSeparator = 1;
    } else if (!path.isEmpty() && path[0] == sep) {
        layout.prefix = 1;  // root of the file system (or of the current drive)
        layout.rootSeparator = 0;
    } else if (sep == u'\\' && path.size() >= 2 && path[1] == u':') {
        layout.prefix = 2;  // drive without its backslash: C:dir\file
    }
    return layout;
}

/// Index of the second-to-last separator at or behind the root's separator; -1 when there is none.
qsizetype SecondToLastSeparator(const QString& path, const PathLayout& layout)
{
    const qsizetype first = std::max<qsizetype>(layout.rootSeparator, 0);
    const qsizetype last = path.lastIndexOf(layout.separator);
    if (last <= first) {
        return -1;
    }
    const qsizetype b = path.lastIndexOf(layout.separator, last - 1);
    return b >= first ? b : -1;
}

/// Cuts the character just behind the root part; false when nothing is left to cut.
bool CutBehindRoot(QString& path, const PathLayout& layout)
{
    if (path.size() <= layout.prefix) {
        return false;
    }
    path.remove(layout.prefix, 1);
    return true;
}

/// One shortening step: one directory name or one character goes. False when the path cannot get shorter.
bool ShorteningStep(QString& path, const PathLayout& layout)
{
    const qsizetype b = SecondToLastSeparator(path, layout);
    if (b < 0) {
        return CutBehindRoot(path, layout);
    }
    if (b == layout.rootSeparator) {
        // The first name behind the root (then the file's own directory, then the file name) loses its front.
        path.remove(b + 1, 1);
        return true;
    }
    if (layout.rootSeparator >= 0 && b == layout.rootSeparator + 1) {
        // Two separators behind the root: drop one of them and the first character of the name that follows.
        path.remove(b - 1, 1);
        path.remove(b, 1);
        return true;
    }
    // Drop the directory name that ends just before b, up to the separator before it; the two separators
    // left side by side mark the end of the next name for the next step.
    const qsizetype before = b >= 2 ? path.lastIndexOf(layout.separator, b - 2) : -1;
    const qsizetype from = std::max(before + 1, layout.prefix);
    if (from > b - 1) {
        return CutBehindRoot(path, layout);
    }
    path.remove(from, b - from);
    return true;
}

}  // namespace

QString ShortenPathToFit(const QString& path, int width, const std::function<int(const QString&)>& textWidth)
{
    if (textWidth(path) <= width) {
        return path;
    }
    const PathLayout layout = LayoutOf(path);
    const int ellipsisWidth = textWidth(kEllipsis);
    QString shortened = path;
    // Every step makes the path shorter, so this ends after at most its length in steps.
    while (textWidth(shortened) + ellipsisWidth > width && ShorteningStep(shortened, layout)) {
    }
    const qsizetype b = SecondToLastSeparator(shortened, layout);
    const qsizetype at = (b < 0 || b == layout.rootSeparator) ? layout.prefix : b;
    shortened.insert(at, kEllipsis);
    return shortened;
}

QString ShortenPathToFit(DialogControls& ui, int labelId, const QString& path)
{
    return ShortenPathToFit(path, ui.ControlWidth(labelId),
                            [&ui, labelId](const QString& text) { return ui.TextWidth(labelId, text); });
}

}  // namespace corlette
