#include "corlette/cli/device_record.h"

#include <cstdio>

#include "corlette/cli/cli_texts.h"
#include "corlette/cli/text_parsing.h"
#include "platform/text/text.h"

namespace corlette::cli {

namespace {

// Gives the first value stored under the key, or an empty text; a missing field and an empty one
// look the same to the caller.
std::u16string Field(const DeviceRecord& record, std::u16string_view key)
{
    for (const auto& [name, value] : record.identification) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

}  // namespace

std::u16string IdentificationSummary(const DeviceRecord& record)
{
    std::vector<std::u16string> parts;
    const std::u16string_view pic32Keys[] = {u"hardware", u"producer"};
    const std::u16string_view zezKeys[] = {u"software", u"version"};
    // Row 0 reports other fields than the remaining rows, so the row selects the pair of keys.
    // Empty values are left out, which avoids a stray separator.
    for (const std::u16string_view key : record.row == 0 ? pic32Keys : zezKeys) {
        std::u16string value = Field(record, key);
        if (!value.empty()) {
            parts.push_back(std::move(value));
        }
    }
    // The dash keeps the column filled when the device reported nothing.
    return parts.empty() ? std::u16string(u"-") : Joined(parts, u" / ");
}

std::u16string ResultLine(const DeviceRecord& record, bool english)
{
    std::u16string verdict;
    switch (record.result) {
        case DeviceResult::Ok:
            verdict = u"ok";
            break;
        case DeviceResult::Failed:
        case DeviceResult::Unconfirmed:
            verdict = u"FAILED  " + record.error;
            break;
        case DeviceResult::Interrupted:
            verdict = std::u16string(u"FAILED  ").append(text::kInterrupted.In(english));
            break;
        case DeviceResult::InterruptedAfterCopy:
            verdict = std::u16string(u"FAILED  ").append(text::kInterruptedAfterCopy.In(english));
            break;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
    return record.port + u"  " + IdentificationSummary(record) + u"  " + verdict + u"  " +
           platform::Utf8ToUtf16(seconds) + u" s";
}

}  // namespace corlette::cli
