// The form in which the file functions hand a path to Windows: the plain path while it is short, the full path
// behind "\\?\" once it is too long for MAX_PATH.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/files/windows_path.h"

namespace {

using platform::win32::SystemPath;
using platform::win32::SystemPathOf;

const std::wstring kLongName = L"lange Ordner \u00dc " + std::wstring(60, L'x');  // 75 characters
const std::wstring kLongTail = kLongName + L"\\" + kLongName + L"\\" + kLongName + L"\\" + kLongName;

struct PathCase {
    const char* name;
    std::wstring given;
    std::wstring expected;
};

void PrintTo(const PathCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class SystemPathCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(SystemPathCases, Converts)
{
    EXPECT_EQ(SystemPathOf(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SystemPathCases,
    ::testing::ValuesIn(std::vector<PathCase>{
        {"ShortStaysPlain", L"C:\\fw\\Ger\u00e4t.spic32", L"C:\\fw\\Ger\u00e4t.spic32"},
        {"ShortWithSlashesStaysPlain", L"C:/fw/a.spic32", L"C:/fw/a.spic32"},
        {"LongGetsThePrefix", L"C:\\" + kLongTail + L"\\f.bin", L"\\\\?\\C:\\" + kLongTail + L"\\f.bin"},
        // the prefix takes no '/', "." or "..": the full path is made first
        {"LongIsMadeFullFirst", L"C:/" + kLongName + L"/../" + kLongTail + L"/./f.bin",
         L"\\\\?\\C:\\" + kLongTail + L"\\f.bin"},
        {"LongShareGetsTheUncPrefix", L"\\\\server\\share\\" + kLongTail,
         L"\\\\?\\UNC\\server\\share\\" + kLongTail},
        {"PrefixedStaysAsItIs", L"\\\\?\\C:\\" + kLongTail, L"\\\\?\\C:\\" + kLongTail},
        {"DevicePathStaysAsItIs", L"\\\\.\\COM12", L"\\\\.\\COM12"},
        {"DeviceNameStaysAsItIs", L"COM5", L"COM5"},
        {"EmptyStaysEmpty", L"", L""},
    }),
    [](const ::testing::TestParamInfo<PathCase>& tested) { return std::string(tested.param.name); });

TEST(SystemPath, TakesUtf8)
{
    EXPECT_EQ(SystemPath("C:\\fw\\Ger\xC3\xA4t \xE5\x9B\xBA.spic32"), L"C:\\fw\\Ger\u00e4t \u56fa.spic32");
}

}  // namespace
