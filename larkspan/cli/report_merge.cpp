#include "larkspan/cli/report_merge.h"

#include <set>

#include "larkspan/cli/run_texts.h"
#include "platform/text/text.h"

namespace larkspan::cli {

namespace {

using nlohmann::json;

/// What must be the same in every shard's report of one run.
constexpr const char* kSameInEveryShard[] = {"tool", "command", "file"};

/// A device's identity within a run: its id (host and port), or the whole entry where it has none.
std::string deviceKey(const json& device)
{
    if (device.is_object() && device.contains("id")) {
        return device["id"].dump();
    }
    return device.dump();
}

std::u16string shownKey(const json& device)
{
    const json& address = device.is_object() && device.contains("id") ? device["id"] : device;
    if (address.is_object() && address.contains("host") && address["host"].is_string() && address.contains("port")) {
        return platform::Utf8ToUtf16(address["host"].get<std::string>() + ":" + address["port"].dump());
    }
    return platform::Utf8ToUtf16(deviceKey(device));
}

bool isCount(const json& value)
{
    return value.is_number_integer() || value.is_number_unsigned();
}

/// `into` += `from` for every count both hold, where both are objects of counts or counts themselves; a count
/// only `from` holds (a result word only one shard had) is taken as it is.
void addCounts(json& into, const json& from)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (!into.contains(it.key()) && (isCount(*it) || it->is_boolean())) {
            into[it.key()] = *it;
        }
    }
    for (auto it = into.begin(); it != into.end(); ++it) {
        const auto other = from.find(it.key());
        if (other == from.end()) {
            continue;
        }
        if (isCount(*it) && isCount(*other)) {
            *it = it->get<std::int64_t>() + other->get<std::int64_t>();
        } else if (it->is_boolean() && other->is_boolean()) {
            *it = it->get<bool>() || other->get<bool>();
        }
    }
}

}  // namespace

MergeOutcome mergeReports(const std::vector<NamedReport>& reports, Language language)
{
    using run_text::say;
    if (reports.empty()) {
        return {};
    }
    for (const NamedReport& shard : reports) {
        const json& report = shard.report;
        if (!report.is_object() || report.value("tool", json()) != "larkspan-cli" ||
            !report.contains("devices") || !report["devices"].is_array()) {
            return {std::nullopt, say(run_text::kMergeUnreadable, language, {shard.name})};
        }
        for (const char* key : kSameInEveryShard) {
            if (report.value(key, json()) != reports.front().report.value(key, json())) {
                return {std::nullopt,
                        say(run_text::kMergeMismatch, language, {shard.name, platform::Utf8ToUtf16(key)})};
            }
        }
    }
    json merged = reports.front().report;
    merged["devices"] = json::array();
    std::set<std::string> seen;
    bool first = true;
    for (const NamedReport& shard : reports) {
        const json& report = shard.report;
        for (const json& device : report["devices"]) {
            if (!seen.insert(deviceKey(device)).second) {
                return {std::nullopt, say(run_text::kMergeTwice, language, {shard.name, shownKey(device)})};
            }
            merged["devices"].push_back(device);
        }
        if (first) {
            first = false;
            continue;
        }
        for (auto it = merged.begin(); it != merged.end(); ++it) {
            const auto other = report.find(it.key());
            if (other == report.end() || it.key() == "schema" || it.key() == "version") {
                continue;
            }
            if (it.key() == "started" && other->is_string() && it->is_string()) {
                *it = std::min(it->get<std::string>(), other->get<std::string>());
            } else if (it.key() == "ended" && other->is_string() && it->is_string()) {
                *it = std::max(it->get<std::string>(), other->get<std::string>());
            } else if (it.key() == "exit_code" && isCount(*it) && isCount(*other)) {
                // the exit code: the worst shard's
                *it = std::max(it->get<std::int64_t>(), other->get<std::int64_t>());
            } else if (it->is_object() && other->is_object() && it.key() != "file") {
                addCounts(*it, *other);
            } else if ((isCount(*it) && isCount(*other)) || (it->is_boolean() && other->is_boolean())) {
                json counts = {{"value", *it}};
                addCounts(counts, {{"value", *other}});
                *it = counts["value"];
            }
        }
    }
    // the joined report is the whole run's, no shard's
    merged.erase("shard");
    return {std::move(merged), {}};
}

}  // namespace larkspan::cli
