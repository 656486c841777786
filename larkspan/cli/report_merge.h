#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "larkspan/engine/text_table.h"

namespace larkspan::cli {

/// A shard's report as read, with the name it was given by on the command line.
struct NamedReport {
    std::u16string name;
    nlohmann::json report;
};

struct MergeOutcome {
    std::optional<nlohmann::json> report;
    std::u16string problem;  ///< why the reports do not join, in the user's language
};

/// Joins the reports of the shards of one run: the devices one after the other, the counts added up, a run
/// interrupted when any shard was, started at the earliest start and ended at the latest end. The reports
/// must be larkspan-cli's, of the same command and file, and no device may be in two of them. Keys it does
/// not know are taken from the first report.
MergeOutcome mergeReports(const std::vector<NamedReport>& reports, Language language);

}  // namespace larkspan::cli
