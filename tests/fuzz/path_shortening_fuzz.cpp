// The shortening of a path to a label's width: it always ends, keeps a path that fits, and otherwise gives a
// form that fits or the narrowest form (the root part and "...").
#include <string>

#include "corlette/engine/file_choice.h"
#include "corlette/engine/text_search.h"
#include "platform/text/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A proportional face: each character's width comes from its code, as a real font's widths differ.
int TextWidth(const std::u16string& text)
{
    int width = 0;
    for (const char16_t c : text) {
        width += 3 + c % 7;
    }
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int width = (input.Byte() << 8 | input.Byte()) % 2000;
    const std::u16string path = platform::Utf8ToUtf16(input.Rest());

    const std::u16string shortened = corlette::ShortenPathToFit(path, width, TextWidth);
    if (TextWidth(path) <= width) {
        FUZZ_CHECK(shortened == path);
        return 0;
    }
    FUZZ_CHECK(corlette::Contains(shortened, u"..."));
    if (TextWidth(shortened) > width) {
        // the narrowest form: at most the root part ("C:\", "\\", "/") and "..."
        FUZZ_CHECK(shortened.ends_with(u"..."));
        FUZZ_CHECK(shortened.size() <= 6);
        FUZZ_CHECK(path.starts_with(std::u16string_view(shortened).substr(0, shortened.size() - 3)));
    } else {
        FUZZ_CHECK(shortened.size() <= path.size() + 3);
    }
    return 0;
}
