// The shortening of a path to a label's width: it always ends, keeps a path that fits, and otherwise gives a
// form that fits or the narrowest form (the root part and "...").
#include <QString>

#include "corlette/engine/file_choice.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A proportional face: each character's width comes from its code, as a real font's widths differ.
int TextWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text) {
        width += 3 + c.unicode() % 7;
    }
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int width = (input.Byte() << 8 | input.Byte()) % 2000;
    const std::string_view bytes = input.Rest();
    const QString path = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const QString shortened = corlette::ShortenPathToFit(path, width, TextWidth);
    if (TextWidth(path) <= width) {
        FUZZ_CHECK(shortened == path);
        return 0;
    }
    FUZZ_CHECK(shortened.contains(QStringLiteral("...")));
    if (TextWidth(shortened) > width) {
        // the narrowest form: at most the root part ("C:\", "\\", "/") and "..."
        FUZZ_CHECK(shortened.endsWith(QStringLiteral("...")));
        FUZZ_CHECK(shortened.size() <= 6);
        FUZZ_CHECK(path.startsWith(shortened.chopped(3)));
    } else {
        FUZZ_CHECK(shortened.size() <= path.size() + 3);
    }
    return 0;
}
