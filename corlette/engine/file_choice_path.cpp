#include "corlette/engine/file_choice.h"

#include <algorithm>

namespace corlette {
namespace {

constexpr std::u16string_view kEllipsis = u"...";
using Index = std::ptrdiff_t;
constexpr auto npos = std::u16string::npos;

/// Index of the last `c` at or before `from` (the whole text when `from` is negative); -1 when there is none.
Index LastIndexOf(const std::u16string& text, char16_t c, Index from = -1)
{
    const size_t at = text.rfind(c, from < 0 ? npos : static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<Index>(at);
}

void Remove(std::u16string& text, Index position, Index count)
{
    text.erase(static_cast<size_t>(position), static_cast<size_t>(count));
}

/// How a path begins: its separator, the length of the root part that is never cut ("C:\" 3, "\\" 2,
/// "/" or "\" 1, none 0) and the index of the root's separator (-1 when the root has none).
struct PathLayout {
    char16_t separator = u'/';
    Index prefix = 0;
    Index rootSeparator = -1;
};

PathLayout LayoutOf(const std::u16string& path)
{
    PathLayout layout;
    layout.separator = path.find(u'\\') != npos ? u'\\' : u'/';
    const char16_t sep = layout.separator;
    if (sep == u'\\' && static_cast<Index>(path.size()) >= 3 && path[1] == u':' && path[2] == sep) {
        layout.prefix = 3;  // drive: C:\ .
        layout.rootSeparator = 2;
    } else if (static_cast<Index>(path.size()) >= 2 && path[0] == sep && path[1] == sep) {
        layout.prefix = 2;  // network path: \\server\share
        layout.rootSeparator = 1;
    } else if (!path.empty() && path[0] == sep) {
        layout.prefix = 1;  // root of the file system (or of the current drive)
        layout.rootSeparator = 0;
    } else if (sep == u'\\' && static_cast<Index>(path.size()) >= 2 && path[1] == u':') {
        layout.prefix = 2;  // drive without its backslash: C:dir\file
    }
    return layout;
}

/// Index of the second-to-last separator at or behind the root's separator; -1 when there is none.
Index SecondToLastSeparator(const std::u16string& path, const PathLayout& layout)
{
    const Index first = std::max<Index>(layout.rootSeparator, 0);
    const Index last = LastIndexOf(path, layout.separator);
    if (last <= first) {
        return -1;
    }
    const Index b = LastIndexOf(path, layout.separator, last - 1);
    return b >= first ? b : -1;
}

/// Cuts the character just behind the root part; false when nothing is left to cut.
bool CutBehindRoot(std::u16string& path, const PathLayout& layout)
{
    if (static_cast<Index>(path.size()) <= layout.prefix) {
        return false;
    }
    Remove(path, layout.prefix, 1);
    return true;
}

/// One shortening step: one directory name or one character goes. False when the path cannot get shorter.
bool ShorteningStep(std::u16string& path, const PathLayout& layout)
{
    const Index b = SecondToLastSeparator(path, layout);
    if (b < 0) {
        return CutBehindRoot(path, layout);
    }
    if (b == layout.rootSeparator) {
        // The first name behind the root (then the file's own directory, then the file name) loses its front.
        Remove(path, b + 1, 1);
        return true;
    }
    if (layout.rootSeparator >= 0 && b == layout.rootSeparator + 1) {
        // Two separators behind the root: drop one of them and the first character of the name that follows.
        Remove(path, b - 1, 1);
        Remove(path, b, 1);
        return true;
    }
    // Drop the directory name that ends just before b, up to the separator before it; the two separators
    // left side by side mark the end of the next name for the next step.
    const Index before = b >= 2 ? LastIndexOf(path, layout.separator, b - 2) : -1;
    const Index from = std::max(before + 1, layout.prefix);
    if (from > b - 1) {
        return CutBehindRoot(path, layout);
    }
    Remove(path, from, b - from);
    return true;
}

}  // namespace

std::u16string ShortenPathToFit(const std::u16string& path, int width,
                                const std::function<int(const std::u16string&)>& textWidth)
{
    if (textWidth(path) <= width) {
        return path;
    }
    const PathLayout layout = LayoutOf(path);
    const int ellipsisWidth = textWidth(std::u16string(kEllipsis));
    std::u16string shortened = path;
    // Every step makes the path shorter, so this ends after at most its length in steps.
    while (textWidth(shortened) + ellipsisWidth > width && ShorteningStep(shortened, layout)) {
    }
    const Index b = SecondToLastSeparator(shortened, layout);
    const Index at = (b < 0 || b == layout.rootSeparator) ? layout.prefix : b;
    shortened.insert(static_cast<size_t>(at), kEllipsis);
    return shortened;
}

std::u16string ShortenPathToFit(DialogControls& ui, int labelId, const std::u16string& path)
{
    return ShortenPathToFit(path, ui.ControlWidth(labelId), [&ui, labelId](const std::u16string& text) {
        return ui.TextWidth(labelId, text);
    });
}

}  // namespace corlette
