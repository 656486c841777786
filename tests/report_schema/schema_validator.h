#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace report_schema {

/// Checks a document against a JSON Schema (draft 2020-12) that uses only these keywords: type, enum, const,
/// properties, required, additionalProperties, propertyNames, items, minimum, maximum, minLength, pattern,
/// $ref (to "#/$defs/NAME"), allOf, anyOf, oneOf, if/then; and the notes $schema, $id, $defs, title,
/// description. A schema with any other keyword is itself reported, so that nothing goes unchecked.
/// Returns one line per fault: where (a JSON pointer) and what; empty when the document is valid.
std::vector<std::string> Validate(const nlohmann::json& schema, const nlohmann::json& document);

/// The run report's schema, docs/report.schema.json as built in.
const nlohmann::json& ReportSchema();

/// Validate against the run report's schema.
std::vector<std::string> ValidateReport(const nlohmann::json& report);

/// The faults as one text for a test's failure message.
std::string FaultText(const std::vector<std::string>& faults);

}  // namespace report_schema
