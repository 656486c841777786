// Settings file, wire frames and text table of Larkspan, on plain data and a temporary directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "larkspan/engine/backup_pages.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/text_table.h"
#include "larkspan/engine/wire_frames.h"
#include "platform/text/text.h"
#include "tests/larkspan/engine/u16_text.h"
#include "tests/platform/unprivileged_child.h"
#include "tests/platform/temp_folder.h"

using namespace larkspan;
using namespace larkspan::testing;
using namespace std::string_literals;

namespace {

// Binary mode brings CR LF, zero bytes and bytes such as 0x80 back unchanged. A file that cannot
// be opened yields an empty string and no error, so a missing file shows up as a failed
// comparison.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream empties an existing file, so a loop can call this once per case without
// remains of the case before. The stream is closed on return, so the bytes are in the file before
// loadSettings opens it.
void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Takes the size explicitly because the frames hold zero bytes; building the string from the
// pointer alone would stop at the first one.
std::string bytes(const char* data, size_t size)
{
    return std::string(data, size);
}

}  // namespace

// ---- settings file ----

TEST(ReadSettingValue, FindsValuesAsTheFileHoldsThem)
{
    struct Case {
        std::string text;
        std::string key;
        // std::nullopt means the key does not occur, which differs from an empty value:
        // "LANG:\r\n" gives "", while an empty text gives nullopt.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"LANG:en\r\nIP_ADDR:10.0.0.1\r\n", "LANG:", "en"},
        {"IP_ADDR:10.0.0.1\r\nLANG:de\r\n", "LANG:", "de"},    // any order
        {"LANG:en\nIP_ADDR:x\r\n", "LANG:", "en\nIP_ADDR:x"},  // a lone LF runs on
        {"XLANG:fr\r\nLANG:en\r\n", "LANG:", "fr"},            // first occurrence anywhere
        {"lang:en\r\n", "LANG:", std::nullopt},                // case-sensitive
        {"LANG:en", "LANG:", "en"},                            // no closing CR LF
        {"LANG:\r\n", "LANG:", ""},
        {"", "PORT:", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readSettingValue(c.text, c.key), c.value) << c.text;
    }
}

// Leading blanks and tabs are skipped and reading ends at the first character that is no digit, so
// "  80x" gives 80. Text without a leading number gives 0, and a number too large for int stops at
// 2147483647 instead of wrapping round.
TEST(PortNumber, TakesTheLeadingDigits)
{
    const std::pair<const char*, int> cases[] = {
        {"9999", 9999}, {"  80x", 80}, {"\t123", 123}, {"abc", 0}, {"", 0}, {"99999999999999", 2147483647},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(portNumberFromText(text), number) << text;
    }
}

// The limit counts characters, not bytes. "abc" plus "ä" is 5 bytes but 4 characters, so a limit
// of 4 keeps it whole; with the three-byte euro sign behind it the text has 5 characters, and the
// cut falls after byte 5, between two characters.
TEST(CutToLimit, CountsCharactersAndNeverSplitsOne)
{
    EXPECT_EQ(cutToLimit("abcdef", 4), "abcd");
    EXPECT_EQ(cutToLimit("ab", 4), "ab");
    EXPECT_EQ(cutToLimit("abc\xC3\xA4", 4), "abc\xC3\xA4");  // "ä" is one character, as in the file
    EXPECT_EQ(cutToLimit("abc\xC3\xA4\xE2\x82\xAC", 4), "abc\xC3\xA4");
}

// Google Test builds a new fixture object for each test, so m_diag starts empty and no settings
// file exists until the test or loadSettings makes one.
class SettingsFile : public ::testing::Test {
protected:
    std::filesystem::path dir() const { return m_dir.Path(); }
    std::filesystem::path file() const { return dir() / "Larkspan.ini"; }

    platform_tests::TempFolder m_dir;
    // Collects what loadSettings and writeSettings report. It keeps growing over several calls in
    // one test, so a test that compares its whole content after an earlier call has to clear it
    // first.
    std::ostringstream m_diag;
};

TEST_F(SettingsFile, FirstStartWritesTheDefaults)
{
    // No file exists yet, so this call both returns the defaults and writes them to disk, with the
    // start directory as INIPATH and DATAPATH.
    const LarkspanSettings settings = loadSettings(dir(), m_diag);
    const std::string d = dir().string();
    EXPECT_EQ(readFile(file()), "LANG:de\r\nIP_ADDR:192.168.1.10\r\nPORT:9999\r\nLOGIN:qv410\r\nINIPATH:" +
                                    d + "\r\nDATAPATH:" + d + "\r\n");
    // Creating the default file reports the DATAPATH line alone, whereas a later writeSettings
    // echoes each line it writes.
    EXPECT_EQ(m_diag.str(), "DATAPATH:" + d + "\r\n");
    EXPECT_FALSE(settings.english());
    EXPECT_EQ(settings.iniPath, d);
    EXPECT_EQ(settings.dataPath, d);
    EXPECT_EQ(settings.settingsPath, file());
}

TEST_F(SettingsFile, ReadsKeysInAnyOrder)
{
    // The keys stand in a different order from the one writeSettings uses, and the unknown key
    // OTHER must disturb none of the known ones.
    writeFile(file(),
              "LOGIN:abc\r\nDATAPATH:/data/x.spic32\r\nPORT:1234\r\nINIPATH:/ini\r\nIP_ADDR:dev.local\r\n"
              "LANG:en\r\nOTHER:1\r\n");
    const LarkspanSettings settings = loadSettings(dir(), m_diag);
    EXPECT_TRUE(settings.english());
    EXPECT_EQ(settings.host, "dev.local");
    EXPECT_EQ(settings.portText, "1234");
    EXPECT_EQ(settings.login, "abc");
    EXPECT_EQ(settings.iniPath, "/ini");
    EXPECT_EQ(settings.dataPath, "/data/x.spic32");
    // A file that supplies its values is read without any report; the DATAPATH line belongs to the
    // first start.
    EXPECT_EQ(m_diag.str(), "");
}

TEST_F(SettingsFile, LanguageIsEnglishOnlyForExactlyEn)
{
    // The value is neither trimmed nor folded to lower case: "en " with its trailing blank and
    // "EN" both count as not English.
    for (const char* lang : {"en", "EN", "english", "en ", "de"}) {
        writeFile(file(), std::string("LANG:") + lang + "\r\n");
        EXPECT_EQ(loadSettings(dir(), m_diag).english(), std::string(lang) == "en") << lang;
    }
}

TEST_F(SettingsFile, MissingKeysAndLineEndsKeepTheDefaults)
{
    // A value that runs to the end of the file counts even without CR LF, as long as the whole
    // file was read; OnlyTheFirstPartOfAHugeFileIsRead covers the value that the read bound cuts.
    writeFile(file(), "PORT:4711");  // no CR LF, no other key
    const LarkspanSettings settings = loadSettings(dir(), m_diag);
    EXPECT_EQ(settings.portText, "4711");
    EXPECT_EQ(settings.host, kDefaultHost);
    EXPECT_EQ(settings.login, kDefaultLogin);
    EXPECT_EQ(settings.lang, "de");
}

TEST_F(SettingsFile, OverlongValuesAreCut)
{
    // One-byte characters make size() equal to the number of characters, so the byte sizes below
    // can be compared with the limits directly.
    const std::string longText(1000, 'h');
    writeFile(file(), "LANG:" + longText + "\r\nIP_ADDR:" + longText + "\r\nPORT:" + longText + "\r\nLOGIN:" +
                          longText + "\r\nINIPATH:" + longText + "\r\nDATAPATH:" + longText + "\r\n");
    const LarkspanSettings settings = loadSettings(dir(), m_diag);
    EXPECT_EQ(settings.lang.size(), kLangLimit);
    EXPECT_EQ(settings.host.size(), kHostLimit);
    EXPECT_EQ(settings.portText.size(), kPortFileLimit);
    EXPECT_EQ(settings.login.size(), kLoginLimit);
    EXPECT_EQ(settings.iniPath.size(), kPathLimit);
    EXPECT_EQ(settings.dataPath.size(), kPathLimit);
}

TEST_F(SettingsFile, WriteReplacesTheFileAndEchoesEachLine)
{
    // The old content is longer than the new one, so a write that failed to empty the file would
    // leave a tail of "x" behind. It also holds no key, so loadSettings fills in defaults and,
    // above all, settingsPath.
    writeFile(file(), std::string(500, 'x'));
    LarkspanSettings settings = loadSettings(dir(), m_diag);
    settings.lang = "en";
    settings.host = "127.0.0.1";
    settings.portText = "5000";
    settings.login = "me";
    settings.iniPath = "/i";
    settings.dataPath = "/d/f.qvconf";
    // Drops whatever loading reported, so that the comparison at the end sees the echo of
    // writeSettings alone.
    m_diag.str("");
    writeSettings(settings, m_diag);
    const std::string expected =
        "LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:5000\r\nLOGIN:me\r\nINIPATH:/i\r\nDATAPATH:/d/f.qvconf\r\n";
    EXPECT_EQ(readFile(file()), expected);
    EXPECT_EQ(m_diag.str(), expected);
}

TEST_F(SettingsFile, UnwritableLocationIsSilent)
{
    LarkspanSettings settings;
    // The parent folder does not exist and is not created, so the file cannot be opened.
    // writeSettings then returns without throwing and echoes nothing, which ties the echo to a
    // write that can take place.
    settings.settingsPath = dir() / "missing" / "Larkspan.ini";
    writeSettings(settings, m_diag);
    EXPECT_EQ(m_diag.str(), "");
    // Loading from the same missing folder still returns usable defaults, although they cannot be
    // stored.
    const LarkspanSettings loaded = loadSettings(dir() / "missing", m_diag);
    EXPECT_EQ(loaded.host, kDefaultHost);
}

// Guards against writing through a new file that is then renamed over the old one: that needs
// write permission on the folder, while rewriting the existing file needs it only on the file.
TEST_F(SettingsFile, WritableFileInAFolderThatTakesNoNewFileIsRewrittenInPlace)
{
    // the start directory takes no new file from this user, but its settings file may be written
    writeFile(file(), "LANG:de\r\n");
    // Read and write for everyone, because the process that writes may run as a user other than
    // the file's owner.
    std::filesystem::permissions(
        file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_write);
    // Without write permission on the folder no entry can be created, renamed or removed in it.
    // Read and execute stay, so the existing file can still be reached and opened.
    std::filesystem::permissions(
        dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                   std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    LarkspanSettings settings;
    settings.settingsPath = file();
    settings.lang = "en";
    settings.host = "127.0.0.1";
    // Permission bits do not hold back root, so the write goes through RunUnprivileged; run
    // directly by root, the test would pass even if a new file were created.
    const int result = platform_tests::RunUnprivileged([&] {
        writeSettings(settings, m_diag);
        return 0;
    });
    // Comes before the first assertion because ASSERT_EQ leaves the test on failure, and a folder
    // without write permission could then not be emptied by an ordinary user.
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(result, 0);
    const std::string written = readFile(file());
    // rfind with position 0 can match only at the start, so this is a prefix test. It covers the
    // two values set above; the remaining lines depend on the defaults.
    EXPECT_EQ(written.rfind("LANG:en\r\nIP_ADDR:127.0.0.1\r\n", 0), 0u) << written;
    // Exactly one entry means that no temporary or backup file was left beside the settings file.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator()), 1);
}

// The encoding is decided for the file as a whole, not per character. In the third case the pair
// C3 BC alone would be "ü" in UTF-8, but the later lone FC makes the text invalid, so C3 and BC
// are each read as a Windows-1252 character and come out as two.
TEST_F(SettingsFile, CodePageOfTheFile)
{
    // read: valid UTF-8 with non-ASCII bytes is ours, anything else the Windows tool's code page
    const std::pair<std::string, std::string> cases[] = {
        {"LOGIN:J\xFCrgen \x80\r\n", "J\xC3\xBCrgen \xE2\x82\xAC"},        // Windows-1252
        {"LOGIN:J\xC3\xBCrgen\r\n", "J\xC3\xBCrgen"},                      // UTF-8 of an earlier build
        {"LOGIN:\xC3\xBC and \xFC\r\n", "\xC3\x83\xC2\xBC and \xC3\xBC"},  // not UTF-8 as a whole
        {"LOGIN:plain\r\n", "plain"},
    };
    for (const auto& [fileBytes, login] : cases) {
        writeFile(file(), fileBytes);
        EXPECT_EQ(loadSettings(dir(), m_diag).login, login) << fileBytes;
    }
    // written always in Windows-1252; what it cannot hold becomes "?"
    LarkspanSettings settings = loadSettings(dir(), m_diag);
    settings.login = "J\xC3\xBCrgen\xE2\x82\xAC";
    // The first character takes three bytes in UTF-8 but is a single character without a place in
    // Windows-1252, so exactly one "?" is written for it.
    settings.host = "\xE4\xB8\xAD.local";
    writeSettings(settings, m_diag);
    const std::string written = readFile(file());
    EXPECT_NE(written.find("LOGIN:J\xFCrgen\x80\r\n"), std::string::npos);
    EXPECT_NE(written.find("IP_ADDR:?.local\r\n"), std::string::npos);
    // The round trip works because the byte FC written for "ü" cannot occur in valid UTF-8, so the
    // file is recognised as Windows-1252 when it is read again.
    EXPECT_EQ(loadSettings(dir(), m_diag).login, settings.login);
}

TEST_F(SettingsFile, OnlyTheFirstPartOfAHugeFileIsRead)
{
    // The filler alone uses up the whole read bound, so anything behind it lies outside the part
    // that is read.
    const std::string filler(kSettingsReadLimit, 'x');
    struct Case {
        std::string bytes;
        std::string login;
    };
    // In the first case LOGIN lies inside the bound and PORT beyond it. In the third the value
    // starts inside but its CR LF does not, and the default is taken because a shortened login
    // would be a wrong one.
    const Case cases[] = {
        {"LOGIN:first\r\n" + filler + "\r\nPORT:1\r\n", "first"},
        {filler + "LOGIN:late\r\n", kDefaultLogin},   // beyond the bound: the default
        {"LOGIN:" + filler + "\r\n", kDefaultLogin},  // a value cut by the bound is none
    };
    for (const Case& c : cases) {
        writeFile(file(), c.bytes);
        const LarkspanSettings settings = loadSettings(dir(), m_diag);
        EXPECT_EQ(settings.login, c.login);
        EXPECT_EQ(settings.portText, kDefaultPortText);
    }
}

TEST_F(SettingsFile, SomethingElseThanAFileIsNotRead)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open here
    // would hang the program at start.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    const LarkspanSettings settings = loadSettings(dir(), m_diag);  // returns: nothing waits on the FIFO
    EXPECT_EQ(settings.login, kDefaultLogin);
    // The default file must not replace the FIFO either: what is not a regular file is left in
    // place.
    EXPECT_TRUE(std::filesystem::is_fifo(file()));
}

TEST(Windows1252, BytesAndCharacters)
{
    const std::pair<std::string, std::u16string> both[] = {
        {"\xE4\xF6\xFC\xDF", u16("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F")},
        {"\x80\x8A\x9F", u16("\xE2\x82\xAC\xC5\xA0\xC5\xB8")},  // not Latin-1 here
        {"\x81\x9D", u"\u0081\u009D"s},  // the free bytes stand for themselves
        {"a/b%c", u"a/b%c"s},
    };
    // Each pair is checked in both directions, and the lossy conversion from UTF-8 must agree with
    // the strict one wherever the text fits the code page.
    for (const auto& [bytes, text] : both) {
        EXPECT_EQ(platform::Windows1252ToUtf16(bytes), text);
        const platform::Windows1252Result back = platform::Utf16ToWindows1252(text);
        EXPECT_TRUE(back.Ok());
        EXPECT_EQ(back.bytes, bytes);
        EXPECT_EQ(toWindows1252Lossy(utf8(text)), bytes);
    }
    // The strict conversion reports a character without a Windows-1252 byte, while
    // toWindows1252Lossy puts "?" in its place.
    EXPECT_FALSE(platform::Utf16ToWindows1252(u16("\xCE\xA9")).Ok());  // Omega
    // Replacement goes by character: Omega (two UTF-8 bytes) and the emoji (four bytes, two UTF-16
    // units) give one "?" each, and "ä" still becomes E4.
    EXPECT_EQ(toWindows1252Lossy("a\xCE\xA9\xF0\x9F\x98\x80\xC3\xA4"), "a??\xE4");
}

// ---- wire frames ----

TEST(PageHeader, LaysOutLengthAndNumber)
{
    struct Case {
        int msgLen;
        uint32_t page;
        std::string expected;
    };
    // Each header is two texts in 16-byte halves. "MESSAGE:LEN:160" has 15 characters and one zero
    // byte, "MESSAGE:LEN:76" has 14 and two, so BLOCK# begins at offset 16 either way. The length
    // is not padded with digits, the page number is padded to nine. The explicit 32 keeps the
    // inner zero bytes and leaves out the literal's own terminator.
    const Case cases[] = {
        {160, 0, std::string("MESSAGE:LEN:160\0BLOCK#000000000\0", 32)},
        {76, 2, std::string("MESSAGE:LEN:76\0\0BLOCK#000000002\0", 32)},
        {161, 11, std::string("MESSAGE:LEN:161\0BLOCK#000000011\0", 32)},
        {33, 123456789, std::string("MESSAGE:LEN:33\0\0BLOCK#123456789\0", 32)},
    };
    for (const Case& c : cases) {
        const PageHeader header = buildPageHeader(c.msgLen, c.page);
        EXPECT_EQ(bytes(header.data(), header.size()), c.expected);
    }
    EXPECT_EQ(headerTexts(buildPageHeader(160, 0)), "MESSAGE:LEN:160 BLOCK#000000000");
}

TEST(EndBlock, HoldsItsTwoTextsAndZeros)
{
    const EndBlock block = buildEndBlock();
    // Here the length is written with three digits, unlike 76 in a page header. It matches the
    // text part: 15 characters and a zero byte, then the 9 of "BLOCK#END" and a zero byte, 26 in
    // all.
    EXPECT_EQ(bytes(block.data(), 26), std::string("MESSAGE:LEN:026\0BLOCK#END\0", 26));
    for (size_t i = 26; i < block.size(); ++i) {
        // ASSERT stops at the first byte that is not zero, so a wrong block gives one message and
        // not one per byte.
        ASSERT_EQ(block[i], '\0') << i;
    }
}

TEST(UploadMode, FollowsThePathTests)
{
    struct Case {
        const char* path;
        const char* request;  // nullptr: wrong kind
        // 130 occurs for WriteConf only and equals blockSize 128 plus the two bytes of CR LF that
        // configRecord puts behind a page.
        int fReadBlockSize;
    };
    // The order of the tests matters: the ending .spic32 wins over both "MPFSImg2" and ".qvconf"
    // in the name. A .bin file needs "MPFSImg2", which may stand anywhere in the path, even in a
    // folder name. Endings are case-sensitive, so "FW.SPIC32" is refused.
    const Case cases[] = {
        {"/x/MPFSImg2.bin", "USERMODE:WebLoad", 128},
        {"/x/web.bin", nullptr, 0},
        {"/x/MPFSImg2.spic32", "USERMODE:NetLoad", 128},
        {"/x/fw.spic32", "USERMODE:NetLoad", 128},
        {"/x/a.qvconf.spic32", "USERMODE:NetLoad", 128},
        {"/x/cfg.qvconf", "USERMODE:WriteConf", 130},
        {"/x/FW.SPIC32", nullptr, 0},
        {"/MPFSImg2/site.bin", "USERMODE:WebLoad", 128},
        {"/x/readme.txt", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<UploadMode> mode = chooseUploadMode(c.path);
        if (c.request == nullptr) {
            EXPECT_FALSE(mode) << c.path;
            continue;
        }
        // Must be ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(mode) << c.path;
        EXPECT_EQ(mode->request, c.request);
        EXPECT_EQ(mode->blockSize, 128);
        EXPECT_EQ(mode->fReadBlockSize, c.fReadBlockSize);
    }
}

// A page counts 512 bytes here, not the 128 of a transfer block: 1000 = 1 * 512 + 488, and 300
// gives no whole page with 300 left. For .qvconf the counts do not follow from the size: 5 bytes
// still give 31 pages.
TEST(ConfirmationCounts, WholePagesAndRest)
{
    EXPECT_EQ(confirmationCounts("a.spic32", 300).pages, 0);
    EXPECT_EQ(confirmationCounts("a.spic32", 300).rest, 300);
    EXPECT_EQ(confirmationCounts("a.spic32", 1000).pages, 1);
    EXPECT_EQ(confirmationCounts("a.spic32", 1000).rest, 488);
    EXPECT_EQ(confirmationCounts("a.qvconf", 5).pages, 31);
    EXPECT_EQ(confirmationCounts("a.qvconf", 99999).rest, 64);
}

// The received text ends at its first zero byte or at the end of the data, and must then equal the
// expected text completely. Bytes behind the zero are ignored, while a CR LF in front of any zero
// belongs to the text and breaks the match.
TEST(DeviceTexts, RequestMatchesLikeTheDeviceSendsIt)
{
    const std::string request(kRequestAuth);
    EXPECT_TRUE(leadsWithText(request.data(), request.size(), kRequestAuth));
    const std::string withZero = request + '\0' + "junk";
    EXPECT_TRUE(leadsWithText(withZero.data(), withZero.size(), kRequestAuth));
    const std::string withCrLf = request + "\r\n";
    EXPECT_FALSE(leadsWithText(withCrLf.data(), withCrLf.size(), kRequestAuth));
    EXPECT_FALSE(leadsWithText("", 0, kRequestAuth));
}

TEST(DeviceTexts, ModeRepliesAndEndAcknowledgement)
{
    // The size 17 takes in the zero byte behind the 16 characters; the next case shows that a
    // reply without it is accepted too.
    const std::string web("USERMODE:WebLoad\0", 17);
    EXPECT_TRUE(isUploadModeReply(web.data(), web.size()));
    EXPECT_TRUE(isUploadModeReply("USERMODE:WriteConf", 18));
    EXPECT_FALSE(isUploadModeReply("USERMODE:NetLoad\r\n", 18));
    // ReadConf is a mode text as well, but it belongs to the download and must not pass as the
    // answer to an upload request.
    EXPECT_FALSE(isUploadModeReply("USERMODE:ReadConf", 17));

    // One read can hold several texts, each closed by a zero byte, so the end mark must also be
    // found behind a status text: 13 + 1 + 9 + 1 = 24 bytes.
    const std::string joined("Flash written\0BLOCK#END\0", 24);
    EXPECT_TRUE(holdsBlockEnd(joined.data(), joined.size()));
    EXPECT_TRUE(holdsBlockEnd("BLOCK#END", 9));
    EXPECT_FALSE(holdsBlockEnd("BLOCK#END\r\n", 11));
    EXPECT_FALSE(holdsBlockEnd("ACK", 3));
}

// Tells a text that is still arriving from one that is merely different. Only the part behind the
// last zero byte counts, and it is incomplete when it is a true beginning of an expected text:
// "REQUEST_AUTH: user" is one, "REQUEST_AUTH: x" already differs, and the full text has nothing
// left to wait for.
TEST(DeviceTexts, IncompleteTextWaitsForItsRest)
{
    EXPECT_TRUE(isIncompleteText("REQUEST_AUTH: user", 18, {kRequestAuth}));
    EXPECT_FALSE(isIncompleteText(kRequestAuth.data(), kRequestAuth.size(), {kRequestAuth}));
    EXPECT_FALSE(isIncompleteText("REQUEST_AUTH: x", 15, {kRequestAuth}));
    const std::string statusThenPart("ok\0BLOCK#", 9);
    EXPECT_TRUE(isIncompleteText(statusThenPart.data(), statusThenPart.size(), {kBlockEnd}));
    // The size 7 includes the literal's terminating zero, which closes the text; more bytes could
    // not turn it into "BLOCK#END".
    EXPECT_FALSE(isIncompleteText("BLOCK#", 7, {kBlockEnd}));  // ended by its zero byte
}

TEST(ConfigRecord, IsThePageAndCrLf)
{
    // The page passes through unchanged, its own CR LF and zero byte included, so 5 bytes become
    // 7.
    EXPECT_EQ(configRecord(std::string("a\r\nb\0", 5)), std::string("a\r\nb\0\r\n", 7));
}

TEST(BackupStream, TheLengthTellsWhereTheFirstPageBegins)
{
    const std::string page(128, 'p');
    const std::string zeroPage = std::string(1, '\0') + std::string(127, 'z');
    const std::string zero(1, '\0');
    struct Case {
        const char* name;
        // How the bytes are split over the reads must not affect the result, since a connection
        // may deliver them in any portions.
        std::vector<std::string> reads;  ///< behind the reply text
        BackupStream::End end;
        std::vector<std::string> pages;
    };
    // With 128-byte pages the total decides whether a leading zero is a separator. zeroPage + page
    // is 256 bytes, a multiple of 128, so its zero is data; zero + zeroPage is 129, one too many,
    // so the first byte is dropped. 1 + 128 + 62 = 191 fits neither reading, and CutOff then hands
    // out no page at all, not even the complete first one.
    const Case cases[] = {
        {"ZeroByteThenPages", {zero, page, page}, BackupStream::End::Pages, {page, page}},
        {"ZeroByteArrivingWithTheFirstPage", {zero + page, page}, BackupStream::End::Pages, {page, page}},
        {"NoZeroByte", {page + page}, BackupStream::End::Pages, {page, page}},
        {"NoZeroByteAndAPageBeginningWithZero", {zeroPage, page}, BackupStream::End::Pages, {zeroPage, page}},
        {"ZeroByteAndAPageBeginningWithZero", {zero, zeroPage}, BackupStream::End::Pages, {zeroPage}},
        {"CutAnywhere",
         {zero.substr(0, 1), zeroPage.substr(0, 5), zeroPage.substr(5)},
         BackupStream::End::Pages,
         {zeroPage}},
        {"Nothing", {}, BackupStream::End::NoPage, {}},
        {"OnlyTheZeroByte", {zero}, BackupStream::End::NoPage, {}},
        {"EndedInTheSecondPage", {zero, page, page.substr(0, 62)}, BackupStream::End::CutOff, {}},
        {"EndedInTheFirstPage", {page.substr(0, 10)}, BackupStream::End::CutOff, {}},
        {"LineEnd", {"\r\n"}, BackupStream::End::Refused, {}},
        {"LineEndInTwoReads", {"\r", "\n"}, BackupStream::End::Refused, {}},
    };
    for (const Case& c : cases) {
        BackupStream stream(128);
        for (const std::string& read : c.reads) {
            stream.append(read);
        }
        // finish() comes before pages() is read, because the meaning of a leading zero is settled
        // only when the total length is known.
        EXPECT_EQ(stream.finish(), c.end) << c.name;
        // ASSERT, because the loop below indexes the stream's pages by the expected count.
        ASSERT_EQ(stream.pages().size(), c.pages.size()) << c.name;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(stream.pages()[i], c.pages[i]) << c.name << " page " << i;
        }
    }
}

TEST(BackupStream, ProgressNeverRunsAhead)
{
    BackupStream stream(128);
    stream.append(std::string(1, '\0'));
    EXPECT_EQ(stream.pagesSoFar(), 0u);
    // Only the beginning has to match here, so a trailing CR LF is accepted, unlike in
    // isUploadModeReply; a text that is still too short is not.
    EXPECT_TRUE(startsWithReadConf("USERMODE:ReadConf\r\n", 19));
    EXPECT_FALSE(startsWithReadConf("USERMODE:Read", 13));
    // Now 128 bytes are in, which is one page if the zero is data but only 127 bytes of a page if
    // it is a separator. The next byte makes 129, enough for a page under both readings, and only
    // then may the count rise.
    stream.append(std::string(127, 'a'));
    EXPECT_EQ(stream.pagesSoFar(), 0u);  // a page beginning with zero, or the zero byte and 127 bytes
    // Only the growth of this value is checked, not its size, so the test does not fix how the
    // marks are counted.
    const size_t marks = stream.pageMarks();
    stream.append("a");
    EXPECT_EQ(stream.pagesSoFar(), 1u);
    EXPECT_GT(stream.pageMarks(), marks);
}

// ---- text table ----

TEST(TextTable, BothLanguagesHoldEveryEntry)
{
    for (int number = 0; number < kTextCount; ++number) {
        // Numbers 28 and 29 have no text in either language; the lookup must return an empty
        // string for them.
        const bool assigned = number != 28 && number != 29;
        EXPECT_EQ(!text(Language::English, number).empty(), assigned) << number;
        EXPECT_EQ(!text(Language::German, number).empty(), assigned) << number;
    }
    EXPECT_EQ(text(Language::German, 34), u16("Falsche Datei ausgew\xC3\xA4hlt!"));
    EXPECT_EQ(text(Language::English, 15), u"Connect"s);
    EXPECT_EQ(text(Language::German, 16), u"Trennen"s);
    // The loop demands a text for every number below kTextCount except 28 and 29, so 35 must lie
    // outside that range; the lookup answers it with an empty string.
    EXPECT_TRUE(text(Language::English, 35).empty());
}

TEST(TextTable, NamedEntriesAreTheNumberedOnes)
{
    const struct {
        int number;
        const char16_t* english;
    } cases[] = {
        {kFileMenuText, u"&File"},
        {kAboutMenuText, u"&About ..."},
        {kHostLabelText, u"IP-Address or Host Name"},
        {kPasswordLabelText, u"Password"},
        {kMessageLabelText, u"Message"},
        {kConnectCaption, u"Connect"},
        {kDisconnectCaption, u"Disconnect"},
        {kExitCaption, u"Exit"},
        {kClosedText, u"Connection to %s:%d closed!"},
        {kLoginDoneText, u"Login successful!"},
        {kUnexpectedText, u"Unexpected message!"},
        {kNotConnectedText, u"Please connect to device!"},
        {kOpenFailedText, u"Error: File open failed!\nFile:"},
        {kSocketStartFailedText, u"Socket initialization failed!"},
        {kUnreachableText, u"Target host unreachable!"},
        {kWrongFileText, u"Wrong kind of file selected!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(Language::English, c.number), std::u16string(c.english)) << c.number;
    }
}

TEST(TextTable, ExtraTextsExistInBothLanguages)
{
    struct Entry {
        const platform::Bilingual* which;
        const char* english;
        const char* german;
    };
    const Entry all[] = {
        {&kFileReadFailedText, "Error: File could not be read!",
         "Fehler: Datei konnte nicht gelesen werden!"},
        {&kDownloadTooLargeText, "The configuration is larger than %d bytes!",
         "Die Konfiguration ist groesser als %d Byte!"},
        {&kTransferStoppedText, "Transfer stopped!", "Uebertragung abgebrochen!"},
        {&kNotARegularFileText, "Error: This is not a regular file!",
         "Fehler: Das ist keine gewoehnliche Datei!"},
        {&kDownloadRefusedText, "The device did not start the download!",
         "Das Geraet hat den Download nicht begonnen!"},
        {&kConnectionBrokenText, "The connection to the device broke off!",
         "Die Verbindung zum Geraet ist abgebrochen!"},
        {&kDeviceTooSlowText, "The device did not send its data in time!",
         "Das Geraet hat seine Daten nicht rechtzeitig gesendet!"},
        {&kFileWriteFailedText, "Error: File could not be written!",
         "Fehler: Datei konnte nicht geschrieben werden!"},
        {&kCharacterNotInCodePageText,
         "%s holds a character that cannot be sent to the device!\nPlease use Western European characters "
         "only.",
         "%s enthaelt ein Zeichen, das nicht zum Geraet gesendet werden kann!\nBitte nur westeuropaeische "
         "Zeichen verwenden."},
        {&kFileLineText, "File: %s", "Datei: %s"},
        {&kFileKeptText, "%s was left unchanged.", "%s wurde nicht veraendert."},
        {&kClosedAgainText, "Connection to %s:%d closed again!", "Verbindung mit %s:%d wieder getrennt!"},
        {&kStopQuestionText, "Stop the transfer?", "Die Uebertragung abbrechen?"},
        {&kExchangeBusyText, "Please wait: logging in to the device.",
         "Bitte warten: die Anmeldung am Geraet laeuft."},
        {&kTransferBusyText, "A transfer is running. Esc stops it.",
         "Eine Uebertragung laeuft. Esc bricht sie ab."},
        {&kNoConfigurationText, "The device sent no configuration!",
         "Das Geraet hat keine Konfiguration gesendet!"},
        {&kBackupCutOffText, "The backup was cut off: the connection ended in the middle of a page!",
         "Die Sicherung wurde abgeschnitten: die Verbindung endete mitten in einer Seite!"},
        {&kStoppedAfterEndBlockText,
         "Transfer stopped after the end block had gone out!\nThe device may already have taken the file.",
         "Uebertragung abgebrochen, nachdem der Endblock gesendet war!\nDas Geraet hat die Datei vielleicht "
         "schon uebernommen."},
        {&kFolderNotWritableText,
         "Error: No file can be saved in the folder %s!\nPlease choose another folder.",
         "Fehler: Im Ordner %s kann keine Datei gespeichert werden!\nBitte einen anderen Ordner waehlen."},
        {&kEmptyUploadFileText, "Error: The file is empty, there is nothing to upload!",
         "Fehler: Die Datei ist leer, es gibt nichts hochzuladen!"},
        {&kLoginStoppedText, "Login stopped!\nConnection closed!",
         "Anmeldung abgebrochen!\nVerbindung getrennt!"},
        {&kLoginStopQuestionText, "Stop the login?", "Die Anmeldung abbrechen?"},
    };
    for (const Entry& entry : all) {
        const std::u16string english = std::u16string(entry.which->In(Language::English));
        const std::u16string german = std::u16string(entry.which->In(Language::German));
        EXPECT_EQ(english, u16(entry.english));
        EXPECT_EQ(german, u16(entry.german));
        EXPECT_EQ(std::count(english.begin(), english.end(), u'%'), std::count(german.begin(), german.end(), u'%'))
            << utf8(english);
    }
}

TEST(TextTable, FillsSlotsWithoutReadingTheArguments)
{
    // Slots are filled from left to right and inserted text is not scanned again: the "%d" inside
    // "host%d" stays as it is, and "9999" goes to the slot behind the colon.
    EXPECT_EQ(fillText(text(Language::English, 20), {u"host%d"s, u"9999"s}),
              u"Connection to host%d:9999 closed!"s);
    // Numbers are passed as text too. The figures are those that confirmationCounts gives for a
    // .spic32 file of 300 bytes.
    EXPECT_EQ(
        fillText(text(Language::English, 25), {u"/a b/c.spic32", u"300", u"0", u"300"}),
        u"File /a b/c.spic32 opened!\nSize 300 Byte, 0 Pages, 300 Bytes left\nUpload now?"s);
    // "%%" becomes a single percent sign and uses up no argument, so "x" still reaches the %s.
    EXPECT_EQ(fillText(u"100%% %s"s, {u"x"}), u"100% x"s);
}
