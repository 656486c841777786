// The header-only libraries reach every build through their interface targets.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ThirdParty, JsonRoundTrip)
{
    // The inner pairs form an object and the braces around them a one-element array, which at(0)
    // below relies on.
    const nlohmann::json report = {{"version", 1}, {"devices", {{{"host", "127.0.0.1"}, {"ok", true}}}}};
    const nlohmann::json back = nlohmann::json::parse(report.dump());
    EXPECT_EQ(back.at("version").get<int>(), 1);
    EXPECT_EQ(back.at("devices").at(0).at("host").get<std::string>(), "127.0.0.1");
    // accept reports bad input through its result, where parse would throw.
    EXPECT_FALSE(nlohmann::json::accept("{"));
}

TEST(ThirdParty, Cli11ParsesOptions)
{
    CLI::App app{"test"};
    std::string port;
    int row = 0;
    app.add_option("--port", port)->required();
    app.add_option("--row", row)->check(CLI::Range(0, 3));
    std::vector<std::string> args = {"--row", "2", "--port", "COM5"};
    std::reverse(args.begin(), args.end());  // parse() takes them last first
    EXPECT_NO_THROW(app.parse(args));
    EXPECT_EQ(port, "COM5");
    EXPECT_EQ(row, 2);

    // Already last first: this reads as --port COM5 --row 9. The required port is present, so the
    // error comes from 9 lying outside 0 to 3.
    std::vector<std::string> bad = {"9", "--row", "COM5", "--port"};
    EXPECT_THROW(app.parse(bad), CLI::ValidationError);
}

}  // namespace
