// The run report's text in the shape both command-line tools share: keys, order, numbers and layout
// pinned, and valid against the reports' schema.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/device_record.h"
#include "corlette/cli/run_report.h"
#include "platform/files/sha256.h"
#include "tests/platform/temp_folder.h"
#include "qv_version.h"
#include "tests/report_schema/schema_validator.h"

namespace {

using corlette::cli::Command;
using corlette::cli::DeviceRecord;
using corlette::cli::DeviceResult;
using corlette::cli::Options;

// Fixture that makes a report from hand-built device records and fixed run times, so no device and
// no clock affect the text. Tests that pin the layout go through ReportText, which calls Build,
// writes the file and reads it back, then compare with a literal passed through Expected. A test
// that only needs values calls Build and looks into the JSON. Either way the report passes the
// schema check in Build.
class RunReportTest : public ::testing::Test {
protected:
    std::string PathIn(const char* name) const { return dir.File(name); }

    /// Writes the report of a run and returns the file's text.
    std::string ReportText(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                           int exitCode)
    {
        // The name is the same for each call, so a test that calls this twice, as
        // InterruptedInfoWithoutFile does, also needs the second write to replace the first report
        // completely.
        const std::string path = PathIn("report.json");
        const nlohmann::json report = Build(options, devices, interrupted, exitCode);
        // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns a string. After a failed write the test therefore goes on to the
        // read.
        EXPECT_TRUE(corlette::cli::WriteReport(path, report));
        return dir.Read("report.json");
    }
    /// The report of a run from 2026-03-01T08:15:30.000Z to ten seconds later, checked against its schema.
    static nlohmann::json Build(const Options& options, const std::vector<DeviceRecord>& devices,
                                bool interrupted, int exitCode)
    {
        // Start and end in milliseconds since the Unix epoch. The end is 10000 ms after the start,
        // which gives the "started" 08:15:30.000Z and "ended" 08:15:40.000Z of the expected texts.
        const corlette::cli::RunTimes times{
            std::chrono::system_clock::time_point(std::chrono::milliseconds(1772352930000)),
            std::chrono::system_clock::time_point(std::chrono::milliseconds(1772352940000))};
        const nlohmann::json report = corlette::cli::BuildReport(options, devices, interrupted, exitCode, times);
        // Comparing the fault text with an empty string, instead of testing a flag, puts the
        // schema's complaints into the failure message.
        EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(report)), "");
        return report;
    }

    // Options whose file is never set give a report without the top-level "file" object, as the
    // info run shows.
    static void SetFile(Options& options, const std::string& path) { options.file = path; }

    // Sets only what each entry needs; bytes, image, seconds, texts and identification keep their
    // defaults until a test fills them. The row decides the "device" name in the report: 0 gives
    // "Alderon 6", 3 gives "Corvid 4a/5a".
    static DeviceRecord Record(const char16_t* port, int row, DeviceResult result, long long startMs)
    {
        DeviceRecord record;
        record.port = port;
        record.row = row;
        record.result = result;
        // A negative value leaves the start unset, which the report shows as null. Zero is a real
        // time, the epoch itself, and the last test uses it.
        if (startMs >= 0) {
            record.start = std::chrono::system_clock::time_point(std::chrono::milliseconds(startMs));
        }
        return record;
    }

    /// The image a transfer read: `bytes`' length and digest.
    static corlette::ImageDigest Image(std::string_view bytes)
    {
        platform::Sha256 hash;
        hash.Update(bytes);
        return {bytes.size(), hash.Finish().value()};
    }

    // Appends, so the record keeps the order of the calls, while the report lists the keys
    // alphabetically.
    static void Identify(DeviceRecord& record, const char16_t* key, const char16_t* value)
    {
        record.identification.emplace_back(key, value);
    }

    // An empty `report` leaves "device_report" out of the entry, whereas an empty `error` still
    // appears as "error": "".
    static void SetTexts(DeviceRecord& record, const char16_t* error, const char16_t* report)
    {
        record.error = error;
        record.report = report;
    }

    std::string FolderText() const
    {
        // From C++20 on, u8string() yields char8_t characters, which do not convert to
        // std::string, hence the copy from its range. The bytes stay UTF-8, as in the report.
        const auto utf8 = dir.Path().u8string();
        return std::string(utf8.begin(), utf8.end());
    }

    /// `text` with "@DIR@" for the test's folder and "@VERSION@" for the program's version.
    std::string Expected(std::string text) const
    {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@DIR@", FolderText()},
                                          std::pair<std::string, std::string>{"@VERSION@", QV_VERSION}}) {
            // Replaces each occurrence and resumes behind the inserted text. Without that step a
            // value that contained its own mark would be found again without end.
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                text.replace(at, mark.size(), value);
                at += value.size();
            }
        }
        return text;
    }

    // GoogleTest constructs the fixture anew for each test, so files written by one test are not
    // seen by another.
    platform_tests::TempFolder dir;
};

TEST_F(RunReportTest, StationLoadWithTwoDevices)
{
    const std::string bytes = std::string(1024, 'A') + std::string(1024, 'B');
    // These 40 bytes differ from the 2048 bytes of the image in size and digest, so a report that
    // read the file from disk would not match the expected text.
    dir.Write("fw.spic32", "the next release, written after the load");
    const std::string image = PathIn("fw.spic32");
    Options options;
    options.command = Command::Load;
    SetFile(options, image);

    DeviceRecord loaded = Record(u"ttyUSB0", 0, DeviceResult::Ok, 1772352930250);  // 2026-03-01T08:15:30.250Z
    // Added as producer, hardware, flash_version; the expected text has flash_version first, so
    // this also pins the sorting.
    Identify(loaded, u"producer", u"Quorvane GmbH");
    Identify(loaded, u"hardware", u"ALDERON6-R2");
    Identify(loaded, u"flash_version", u"3.10");
    loaded.bytes = 2048;
    // The only image among the three records, so its size and digest also appear in the top-level
    // "file", although the other two devices have none.
    loaded.image = Image(bytes);
    loaded.seconds = 12.345;

    // Has no identification, image or byte count: the entry shows an empty "identification", no
    // "file" and "bytes": 0.
    DeviceRecord silent = Record(u"ttyUSB1", 1, DeviceResult::Failed, 1772352931000);
    SetTexts(silent, u"No device answered in its bootloader within 8 s.", u"");
    silent.seconds = 8;

    DeviceRecord zez = Record(u"ttyS\u00e49", 2, DeviceResult::InterruptedAfterCopy, 1772352932007);
    Identify(zez, u"software", u"QV380MUX \"A\\B\"/\u00fc\uff80");
    SetTexts(zez, u"interrupted (Ctrl+C)\tafter\u0001", u"Load finished: 6 Pakete, 0 errors occurred");
    zez.bytes = 100000;
    zez.seconds = 0.00001;

    // Keys in their order, four spaces a level, an empty object on two lines, whole numbers without a point,
    // 1e-05 in exponent form, control characters escaped, "/" and non-ASCII characters as they are.
    const std::string expected = Expected(R"({
    "command": "load",
    "counts": {
        "failed": 1,
        "interrupted": 0,
        "interrupted_after_copy": 1,
        "not_started": 0,
        "ok": 1,
        "total": 3
    },
    "devices": [
        {
            "bytes": 2048,
            "cause": "",
            "device": "Alderon 6",
            "device_row": 0,
            "error": "",
            "file": {
                "sha256": "20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1",
                "size": 2048
            },
            "id": {
                "identification": {
                    "flash_version": "3.10",
                    "hardware": "ALDERON6-R2",
                    "producer": "Quorvane GmbH"
                },
                "port": "ttyUSB0"
            },
            "result": "ok",
            "seconds": 12.345,
            "started": "2026-03-01T08:15:30.250Z"
        },
        {
            "bytes": 0,
            "cause": "",
            "device": "QV380 MUX",
            "device_row": 1,
            "error": "No device answered in its bootloader within 8 s.",
            "id": {
                "identification": {
                },
                "port": "ttyUSB1"
            },
            "result": "failed",
            "seconds": 8,
            "started": "2026-03-01T08:15:31.000Z"
        },
        {
            "bytes": 100000,
            "cause": "",
            "device": "Interface K2/3TX7",
            "device_report": "Load finished: 6 Pakete, 0 errors occurred",
            "device_row": 2,
            "error": "interrupted (Ctrl+C)\tafter\u0001",
            "id": {
                "identification": {
                    "software": "QV380MUX \"A\\B\"/)"
                                          "\xC3\xBC\xEF\xBE\x80"
                                          R"("
                },
                "port": "ttyS)"
                                          "\xC3\xA4"
                                          R"(9"
            },
            "result": "interrupted-after-copy",
            "seconds": 1e-05,
            "started": "2026-03-01T08:15:32.007Z"
        }
    ],
    "ended": "2026-03-01T08:15:40.000Z",
    "exit_code": 1,
    "file": {
        "name": "@DIR@/fw.spic32",
        "sha256": "20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1",
        "size": 2048
    },
    "interrupted": false,
    "schema": 1,
    "started": "2026-03-01T08:15:30.000Z",
    "tool": "corlette-cli",
    "version": "@VERSION@"
}
)");
    // The run's "interrupted" and "exit_code" repeat these arguments: the flag stays false
    // although one device was interrupted after its copy.
    EXPECT_EQ(ReportText(options, {loaded, silent, zez}, false, 1), expected);
}

TEST_F(RunReportTest, InterruptedInfoWithoutFile)
{
    Options options;
    options.command = Command::Info;
    // The record gets no error text, yet the expected entry says "interrupted", so the report
    // supplies that wording. The start of -1 becomes null.
    DeviceRecord unstarted = Record(u"ttyACM0", 3, DeviceResult::Interrupted, -1);
    unstarted.seconds = 1e15;
    // With no devices the counts are all 0 even though the run was interrupted, and the empty
    // array takes two lines like an empty object.
    EXPECT_EQ(ReportText(options, {}, true, 130), Expected(R"({
    "command": "info",
    "counts": {
        "failed": 0,
        "interrupted": 0,
        "not_started": 0,
        "ok": 0,
        "total": 0
    },
    "devices": [
    ],
    "ended": "2026-03-01T08:15:40.000Z",
    "exit_code": 130,
    "interrupted": true,
    "schema": 1,
    "started": "2026-03-01T08:15:30.000Z",
    "tool": "corlette-cli",
    "version": "@VERSION@"
}
)"));
    // A device that never started has no start time; a whole number of seconds up to 2^53 has no exponent.
    EXPECT_EQ(ReportText(options, {unstarted}, true, 130), Expected(R"({
    "command": "info",
    "counts": {
        "failed": 0,
        "interrupted": 1,
        "not_started": 0,
        "ok": 0,
        "total": 1
    },
    "devices": [
        {
            "bytes": 0,
            "cause": "",
            "device": "Corvid 4a/5a",
            "device_row": 3,
            "error": "interrupted",
            "id": {
                "identification": {
                },
                "port": "ttyACM0"
            },
            "result": "interrupted",
            "seconds": 1000000000000000,
            "started": null
        }
    ],
    "ended": "2026-03-01T08:15:40.000Z",
    "exit_code": 130,
    "interrupted": true,
    "schema": 1,
    "started": "2026-03-01T08:15:30.000Z",
    "tool": "corlette-cli",
    "version": "@VERSION@"
}
)"));
}

TEST_F(RunReportTest, FileThatCannotBeReadKeepsOnlyItsPath)
{
    Options options;
    options.command = Command::Verify;
    // Nothing is written under this name and no record carries an image, so there is no source for
    // a size or digest and "file" holds just the name.
    SetFile(options, PathIn("gone.spic32"));
    EXPECT_EQ(ReportText(options, {}, false, 1), Expected(R"({
    "command": "verify",
    "counts": {
        "failed": 0,
        "interrupted": 0,
        "not_started": 0,
        "ok": 0,
        "total": 0
    },
    "devices": [
    ],
    "ended": "2026-03-01T08:15:40.000Z",
    "exit_code": 1,
    "file": {
        "name": "@DIR@/gone.spic32"
    },
    "interrupted": false,
    "schema": 1,
    "started": "2026-03-01T08:15:30.000Z",
    "tool": "corlette-cli",
    "version": "@VERSION@"
}
)"));
}

// The file named in the report is what the devices got, as each load read it at its start: not the file as
// it is when the report is written, which a station's next release may have replaced meanwhile.
TEST_F(RunReportTest, FileIsWhatEachDeviceReceived)
{
    const std::string first(512, 'A');
    // Differs from `first` in length and content, so a mix-up shows in both size and digest.
    const std::string second(1024, 'B');
    dir.Write("fw.spic32", "replaced once more since the loads");
    Options options;
    options.command = Command::Load;
    SetFile(options, PathIn("fw.spic32"));
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> received;  // per device; nothing: it got no image
        std::optional<std::string> common;                 // the file's size and digest at the top
    };
    // The top level gets a size and digest only if all devices that received an image received the
    // same one. Devices without an image do not count against it, as in the first case; two
    // different images, or none at all, leave just the name.
    const std::vector<Case> cases = {
        {"one image for every board", {first, std::nullopt, first}, first},
        {"replaced between two boards", {first, second}, std::nullopt},
        {"no board got anything", {std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the case's description to each failure inside this pass of the loop.
        SCOPED_TRACE(c.what);
        std::vector<DeviceRecord> devices;
        for (const auto& received : c.received) {
            DeviceRecord device = Record(u"ttyUSB0", 0, DeviceResult::Ok, 0);
            // Without a received image the record's image stays unset, which is what leaves "file"
            // out of its entry.
            if (received) {
                device.image = Image(*received);
            }
            devices.push_back(device);
        }
        const nlohmann::json report = Build(options, devices, false, 0);
        // at() throws if "file" is missing, so the name has to be there in all three cases.
        const nlohmann::json& file = report.at("file");
        EXPECT_EQ(file.at("name"), PathIn("fw.spic32"));
        if (c.common) {
            EXPECT_EQ(file.at("size"), c.common->size());
            EXPECT_EQ(file.at("sha256"), platform::ToHex(Image(*c.common).sha256));
        } else {
            // The keys must be absent altogether; a null value would fail here.
            EXPECT_FALSE(file.contains("size"));
            EXPECT_FALSE(file.contains("sha256"));
        }
        // Records were added in the order of `received` and the report keeps that order, so index
        // i means the same device in all three lists.
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const nlohmann::json& entry = report.at("devices").at(i);
            if (c.received[i]) {
                EXPECT_EQ(entry.at("file").at("size"), c.received[i]->size());
                EXPECT_EQ(entry.at("file").at("sha256"), platform::ToHex(Image(*c.received[i]).sha256));
            } else {
                EXPECT_FALSE(entry.contains("file"));
            }
        }
    }
}

}  // namespace
