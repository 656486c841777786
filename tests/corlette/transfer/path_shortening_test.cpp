#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "corlette/engine/file_choice.h"
#include "corlette/engine/text_search.h"
#include "platform/text/text.h"

namespace corlette {
namespace {

using namespace std::string_literals;

/// One pixel a character, so that widths read as lengths.
int Length(const std::u16string& text)
{
    return static_cast<int>(text.size());
}

// `width` is the room in units of the measuring function and may be zero or negative; `shown` is
// the exact text expected, not just one that fits.
struct Case {
    const char* path;
    int width;
    const char* shown;
};

class Shortening : public ::testing::TestWithParam<Case> {};

TEST_P(Shortening, GivesTheForm)
{
    const Case& c = GetParam();
    EXPECT_EQ(ShortenPathToFit(platform::Utf8ToUtf16(c.path), c.width, Length),
              platform::Utf8ToUtf16(c.shown))
        << "width " << c.width;
}

// C:\Alpha\Beta\Gamma\firmware.spic32 is 35 characters long.
#define WIN "C:\\Alpha\\Beta\\Gamma\\firmware.spic32"
// Width 34 costs only "Beta"; at 33 "Alpha" goes too, which leaves 28 characters and so serves
// down to 28. At 27 the separator and the "G" go together, giving 26 characters. From 6 down the
// result stays "C:\..." even where it is wider than the room.
INSTANTIATE_TEST_SUITE_P(WindowsDrive, Shortening,
                         ::testing::Values(Case{WIN, 35, WIN}, Case{WIN, 500, WIN},
                                           Case{WIN, 34, "C:\\Alpha\\...\\Gamma\\firmware.spic32"},
                                           Case{WIN, 33, "C:\\...\\Gamma\\firmware.spic32"},
                                           Case{WIN, 28, "C:\\...\\Gamma\\firmware.spic32"},
                                           Case{WIN, 27, "C:\\...amma\\firmware.spic32"},
                                           Case{WIN, 25, "C:\\...mma\\firmware.spic32"},
                                           Case{WIN, 23, "C:\\...a\\firmware.spic32"},
                                           Case{WIN, 22, "C:\\...\\firmware.spic32"},
                                           Case{WIN, 21, "C:\\...firmware.spic32"},
                                           Case{WIN, 20, "C:\\...irmware.spic32"}, Case{WIN, 7, "C:\\...2"},
                                           Case{WIN, 6, "C:\\..."}, Case{WIN, 5, "C:\\..."},
                                           Case{WIN, 0, "C:\\..."}, Case{WIN, -40, "C:\\..."}));
#undef WIN

// /home/alpha/beta/fw.sx is 22 characters long; "/" takes the drive's place.
#define POSIX "/home/alpha/beta/fw.sx"
// At 21 "alpha" goes, which leaves 20 characters; at 19 "home" goes as well, which leaves 15. At
// 14 the folder itself is cut to "eta", and below 4 the root and dots remain.
INSTANTIATE_TEST_SUITE_P(PosixRoot, Shortening,
                         ::testing::Values(Case{POSIX, 22, POSIX}, Case{POSIX, 21, "/home/.../beta/fw.sx"},
                                           Case{POSIX, 19, "/.../beta/fw.sx"},
                                           Case{POSIX, 14, "/...eta/fw.sx"}, Case{POSIX, 10, "/.../fw.sx"},
                                           Case{POSIX, 9, "/...fw.sx"}, Case{POSIX, 4, "/..."},
                                           Case{POSIX, 1, "/..."}));
#undef POSIX

// In "....spic32" the first three dots are the mark and the fourth belongs to the extension: 3 + 7
// = 10 characters. The empty path has length 0, which does not fit into -1, so it too becomes
// "...".
INSTANTIATE_TEST_SUITE_P(OtherForms, Shortening,
                         ::testing::Values(
                             // A network path keeps its two backslashes; the share goes before the server.
                             Case{"\\\\server\\share\\dir\\fw.sx", 22, "\\\\server\\...\\dir\\fw.sx"},
                             Case{"\\\\server\\share\\dir\\fw.sx", 15, "\\\\...\\dir\\fw.sx"},
                             Case{"\\\\server\\share\\dir\\fw.sx", 14, "\\\\...ir\\fw.sx"},
                             Case{"\\\\server\\share\\dir\\fw.sx", 12, "\\\\...r\\fw.sx"},
                             Case{"\\\\server\\share\\dir\\fw.sx", 3, "\\\\..."},
                             // A bare name is cut from its front.
                             Case{"firmware.spic32", 15, "firmware.spic32"},
                             Case{"firmware.spic32", 10, "....spic32"}, Case{"firmware.spic32", 2, "..."},
                             // A relative path behaves like a rooted one without its root.
                             Case{"a\\bbbb\\cc\\fw.sx", 14, "a\\...\\cc\\fw.sx"},
                             Case{"a\\bbbb\\cc\\fw.sx", 11, "...cc\\fw.sx"},
                             Case{"a/bbbb/cc/fw.sx", 14, "a/.../cc/fw.sx"},
                             Case{"a/bbbb/cc/fw.sx", 11, "...cc/fw.sx"}, Case{"", -1, "..."}));

TEST(Shortening, AlwaysEndsAndFitsWhereAnyFormFits)
{
    const std::u16string paths[] = {
        u"C:\\Alpha\\Beta\\Gamma\\firmware.spic32"s,
        u"\\\\server\\share\\a\\b\\c\\fw.sx"s,
        u"/home/user/some/deep/path/to/fw.spic32"s,
        u"C:\\\\double\\\\\\backslashes\\fw.sx"s,
        u"C:fw.sx"s,
        u"\\lead\\fw.sx"s,
        u"//net/share/fw.sx"s,
        u"nofolders"s,
    };
    for (const std::u16string& path : paths) {
        // The range starts below zero and ends two past the full length, so each path meets both
        // the unchanged form and the shortest one. A shortening loop that made no progress would
        // hang here.
        for (int width = -3; width <= static_cast<int>(path.size()) + 2; ++width) {
            const std::u16string shown = ShortenPathToFit(path, width, Length);
            if (width >= static_cast<int>(path.size())) {
                EXPECT_EQ(shown, path);
            } else {
                EXPECT_TRUE(Contains(shown, u"...")) << platform::Utf16ToUtf8(shown);
                // Six is the longest shortest form among these paths: "C:\" and three dots. Below
                // that, root and dots may stick out of the room, so only the presence of the dots
                // is checked.
                if (width >= 6) {
                    EXPECT_LE(static_cast<int>(shown.size()), width)
                        << platform::Utf16ToUtf8(path) << " -> " << platform::Utf16ToUtf8(shown);
                }
            }
        }
    }
}

TEST(Shortening, MeasuresWithTheGivenFont)
{
    // A wide "W": the same path needs more shortening in a font where it is wider.
    auto wideW = [](const std::u16string& text) {
        // A "W" counts 1 + 9 = 10. "C:\Alpha\BetaW\Gamma\fw.sx" has 26 characters and would fit
        // into 34 by length, but measures 35, so "BetaW" must go.
        return static_cast<int>(text.size()) +
               9 * static_cast<int>(std::count(text.begin(), text.end(), u'W'));
    };
    EXPECT_EQ(ShortenPathToFit(u"C:\\Alpha\\Beta\\Gamma\\fw.sx"s, 24, Length),
              u"C:\\Alpha\\...\\Gamma\\fw.sx"s);
    EXPECT_EQ(ShortenPathToFit(u"C:\\Alpha\\BetaW\\Gamma\\fw.sx"s, 34, wideW),
              u"C:\\Alpha\\...\\Gamma\\fw.sx"s);
}

}  // namespace
}  // namespace corlette
