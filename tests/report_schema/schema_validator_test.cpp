// The run reports' schema as the validator applies it: a report of each tool passes, and each way a report
// can break the shape is caught.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/report_schema/schema_validator.h"

namespace {

using nlohmann::json;

// The report that CatchesEveryBrokenShape changes. It holds a stopped device and one that was not
// started, so the table can break the rules for both; devices are named by host and port.
json NetworkReport()
{
    return json::parse(R"({
        "schema": 1, "tool": "larkspan-cli", "version": "1.0", "command": "upload",
        "started": "2026-03-01T08:15:30.250Z", "ended": "2026-03-01T08:15:31.000+01:00",
        "exit_code": 130, "interrupted": true,
        "file": {"name": "/d/fw.spic32", "size": 300,
                 "sha256": "20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1"},
        "devices": [
            {"id": {"host": "127.0.0.1", "port": 9000}, "started": "2026-03-01T08:15:30.300Z", "seconds": 0.5,
             "result": "failed", "error": "interrupted: Connection failed!", "cause": "stopped", "bytes": 128,
             "login": "qv410", "pages": 1},
            {"id": {"host": "::1", "port": 9001}, "started": null, "seconds": 0, "result": "not-started",
             "error": "", "cause": "", "bytes": 0, "login": "qv410", "pages": 0}
        ],
        "counts": {"ok": 0, "failed": 1, "interrupted": 0, "not_started": 1, "total": 2}
    })");
}

// Differs from NetworkReport in shape: the device id has a port name and an identification, the
// file's size and digest stand with the device, and "counts" has the extra key "per_hour".
json SerialReport()
{
    return json::parse(R"({
        "schema": 1, "tool": "corlette-cli", "version": "1.0", "command": "load",
        "started": "2026-03-01T08:15:30.250Z", "ended": "2026-03-01T08:15:40.250Z",
        "exit_code": 0, "interrupted": false, "file": {"name": "fw.spic32"},
        "devices": [
            {"id": {"port": "ttyUSB0", "identification": {"hardware": "ALDERON6-R2", "Flash Version": "3.10"}},
             "started": "2026-03-01T08:15:30.250Z", "seconds": 12.345, "result": "ok", "error": "", "cause": "",
             "bytes": 2048, "device": "Alderon 6", "device_row": 0,
             "file": {"size": 2048, "sha256": "20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1"}}
        ],
        "counts": {"ok": 1, "failed": 0, "interrupted": 0, "not_started": 0, "total": 1, "per_hour": 290}
    })");
}

TEST(ReportSchema, TakesAReportOfEachTool)
{
    // Comparing the fault text with "" rather than asking for an empty list prints the faults when
    // the check fails.
    EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(NetworkReport())), "");
    EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(SerialReport())), "");
}

// One change to a valid report and the text expected among the faults it causes. `breakIt` works
// in place on the report it is given.
struct BrokenCase {
    const char* name;
    std::function<void(json&)> breakIt;
    const char* where;  ///< the fault's place, as the validator names it
};

TEST(ReportSchema, CatchesEveryBrokenShape)
{
    // The colon closes the path: "/devices/0/id:" is not found in a fault at
    // "/devices/0/id/port:". A missing key is reported at the object that lacks it, hence
    // "/devices/0: lacks result". A port of 70000 is expected at the id rather than the port, as
    // faults within a tried anyOf or oneOf branch show only where the combination stands.
    const std::vector<BrokenCase> cases = {
        {"no schema version", [](json& r) { r.erase("schema"); }, "/: lacks schema"},
        {"another schema version", [](json& r) { r["schema"] = 2; }, "/schema:"},
        {"a camel-case key", [](json& r) { r["exitCode"] = 0; }, "/exitCode:"},
        {"a time without zone", [](json& r) { r["ended"] = "2026-03-01T08:15:31"; }, "/ended:"},
        {"an exit code no tool gives", [](json& r) { r["exit_code"] = 3; }, "/exit_code:"},
        {"a digest that is not SHA-256", [](json& r) { r["file"]["sha256"] = "ab12"; }, "/file/sha256:"},
        {"a negative size", [](json& r) { r["file"]["size"] = -1; }, "/file/size:"},
        {"an entry without result", [](json& r) { r["devices"][0].erase("result"); },
         "/devices/0: lacks result"},
        {"a not-started device with a start",
         [](json& r) { r["devices"][1]["started"] = "2026-03-01T08:15:30.300Z"; }, "/devices/1/started:"},
        {"a stopped device whose error does not say so",
         [](json& r) { r["devices"][0]["error"] = "Connection failed!"; }, "/devices/0/error:"},
        {"an ok device with an error",
         [](json& r) {
             // The error text stays as it was; the cause is cleared along with the new result, so
             // the leftover error is what contradicts "ok".
             r["devices"][0]["result"] = "ok";
             r["devices"][0]["cause"] = "";
         },
         "/devices/0/error:"},
        {"an id of both kinds", [](json& r) { r["devices"][0]["id"]["identification"] = json::object(); },
         "/devices/0/id:"},
        {"a port out of range", [](json& r) { r["devices"][0]["id"]["port"] = 70000; }, "/devices/0/id:"},
        {"a result in capitals", [](json& r) { r["devices"][0]["result"] = "FAILED"; }, "/devices/0/result:"},
        {"fractional bytes", [](json& r) { r["devices"][0]["bytes"] = 1.5; }, "/devices/0/bytes:"},
        {"counts without not_started", [](json& r) { r["counts"].erase("not_started"); }, "/counts: lacks"},
        {"a count that is text", [](json& r) { r["counts"]["extra"] = "1"; }, "/counts/extra:"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh report for each case, so the changes do not add up.
        json report = NetworkReport();
        c.breakIt(report);
        const std::string faults = report_schema::FaultText(report_schema::ValidateReport(report));
        // One change may break several rules, so the expected place need only be among the faults.
        EXPECT_NE(faults.find(c.where), std::string::npos) << faults;
    }
}

TEST(ReportSchema, RefusesASchemaWithAKeywordItCannotCheck)
{
    const json schema = json::parse(R"({"type": "object", "maxProperties": 1})");
    // An empty object meets both the type and the limit of one property, so the fault can come
    // only from the keyword itself.
    const std::string faults = report_schema::FaultText(report_schema::Validate(schema, json::object()));
    EXPECT_NE(faults.find("maxProperties"), std::string::npos) << faults;
}

}  // namespace
