#include <gtest/gtest.h>

#include "corlette/engine/file_choice.h"

namespace corlette {
namespace {

/// One pixel a character, so that widths read as lengths.
int Length(const QString& text)
{
    return static_cast<int>(text.size());
}

struct Case {
    const char* path;
    int width;
    const char* shown;
};

class Shortening : public ::testing::TestWithParam<Case> {};

TEST_P(Shortening, GivesTheForm)
{
    const Case& c = GetParam();
    EXPECT_EQ(ShortenPathToFit(QString::fromUtf8(c.path), c.width, Length), QString::fromUtf8(c.shown))
        << "width " << c.width;
}

// C:\Alpha\Beta\Gamma\firmware.spic32 is 35 characters long.
#define WIN "C:\\Alpha\\Beta\\Gamma\\firmware.spic32"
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
INSTANTIATE_TEST_SUITE_P(PosixRoot, Shortening,
                         ::testing::Values(Case{POSIX, 22, POSIX}, Case{POSIX, 21, "/home/.../beta/fw.sx"},
                                           Case{POSIX, 19, "/.../beta/fw.sx"},
                                           Case{POSIX, 14, "/...eta/fw.sx"}, Case{POSIX, 10, "/.../fw.sx"},
                                           Case{POSIX, 9, "/...fw.sx"}, Case{POSIX, 4, "/..."},
                                           Case{POSIX, 1, "/..."}));
#undef POSIX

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
    const QString paths[] = {
        QStringLiteral("C:\\Alpha\\Beta\\Gamma\\firmware.spic32"),
        QStringLiteral("\\\\server\\share\\a\\b\\c\\fw.sx"),
        QStringLiteral("/home/user/some/deep/path/to/fw.spic32"),
        QStringLiteral("C:\\\\double\\\\\\backslashes\\fw.sx"),
        QStringLiteral("C:fw.sx"),
        QStringLiteral("\\lead\\fw.sx"),
        QStringLiteral("//net/share/fw.sx"),
        QStringLiteral("nofolders"),
    };
    for (const QString& path : paths) {
        for (int width = -3; width <= path.size() + 2; ++width) {
            const QString shown = ShortenPathToFit(path, width, Length);
            if (width >= path.size()) {
                EXPECT_EQ(shown, path);
            } else {
                EXPECT_TRUE(shown.contains(QStringLiteral("..."))) << qPrintable(shown);
                if (width >= 6) {
                    EXPECT_LE(shown.size(), width) << qPrintable(path) << " -> " << qPrintable(shown);
                }
            }
        }
    }
}

TEST(Shortening, MeasuresWithTheGivenFont)
{
    // A wide "W": the same path needs more shortening in a font where it is wider.
    auto wideW = [](const QString& text) { return static_cast<int>(text.size() + 9 * text.count(u'W')); };
    EXPECT_EQ(ShortenPathToFit(QStringLiteral("C:\\Alpha\\Beta\\Gamma\\fw.sx"), 24, Length),
              QStringLiteral("C:\\Alpha\\...\\Gamma\\fw.sx"));
    EXPECT_EQ(ShortenPathToFit(QStringLiteral("C:\\Alpha\\BetaW\\Gamma\\fw.sx"), 34, wideW),
              QStringLiteral("C:\\Alpha\\...\\Gamma\\fw.sx"));
}

}  // namespace
}  // namespace corlette
