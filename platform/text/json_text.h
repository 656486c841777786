#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace platform {

/// The text of a JSON document as the run report has always been laid out: members in the order of their
/// keys, four spaces a level, an empty object or array still on two lines, whole numbers up to 2^53 without
/// a decimal point, other numbers in the shorter of plain and exponent form (at least two exponent digits),
/// non-ASCII characters as they are, control characters escaped; a line end after the last brace.
std::string IndentedJson(const nlohmann::json& document);

/// A number as the layout writes it.
std::string JsonNumber(double value);

}  // namespace platform
