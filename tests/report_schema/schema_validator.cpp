/*
 * Walks a JSON document and its schema side by side and gathers a line for each breach it finds.
 * Check applies one schema to one value, then descends into members, items, $ref targets and
 * combinations, carrying the path along as `where`. Faults pile up in m_faults, except for
 * branches that are only tried: Holds runs those in a second Validator with the same root and
 * keeps just the yes or no. Validate starts the walk at the root, and ValidateReport does so with
 * the built-in report schema.
 */
#include "tests/report_schema/schema_validator.h"

#include <regex>
#include <set>

#include "report_schema_text.h"

namespace report_schema {

namespace {

using nlohmann::json;

class Validator {
public:
    explicit Validator(const json& root) : m_root(root) {}

    void Check(const json& schema, const json& value, const std::string& where)
    {
        // A schema may be plain true or false. With "additionalProperties": false this branch
        // reports each unlisted key, since CheckObject passes the false on to here.
        if (schema.is_boolean()) {
            if (!schema.get<bool>()) {
                Fault(where, "no value is allowed here");
            }
            return;
        }
        if (!schema.is_object()) {
            Fault(where, "the schema is neither an object nor a boolean");
            return;
        }
        static const std::set<std::string> kKnown = {"$schema",
                                                     "$id",
                                                     "$defs",
                                                     "title",
                                                     "description",
                                                     "type",
                                                     "enum",
                                                     "const",
                                                     "properties",
                                                     "required",
                                                     "additionalProperties",
                                                     "propertyNames",
                                                     "items",
                                                     "minimum",
                                                     "maximum",
                                                     "minLength",
                                                     "pattern",
                                                     "$ref",
                                                     "allOf",
                                                     "anyOf",
                                                     "oneOf",
                                                     "if",
                                                     "then"};
        for (const auto& [keyword, ignored] : schema.items()) {
            if (kKnown.count(keyword) == 0) {
                Fault(where, "the schema uses the unsupported keyword " + keyword);
            }
        }
        // A $ref does not replace its neighbours: the keywords beside it are applied to the same
        // value as well.
        if (schema.contains("$ref")) {
            CheckRef(schema["$ref"].get<std::string>(), value, where);
        }
        if (schema.contains("type") && !HasType(schema["type"], value)) {
            Fault(where, "is " + std::string(value.type_name()) + ", not " + schema["type"].dump());
            // Ending here leaves one fault for a wrong type, without further ones from enum, const
            // or the combinations for the same value.
            return;
        }
        if (schema.contains("const") && value != schema["const"]) {
            Fault(where, value.dump() + " is not " + schema["const"].dump());
        }
        if (schema.contains("enum")) {
            bool found = false;
            for (const json& allowed : schema["enum"]) {
                found = found || allowed == value;
            }
            if (!found) {
                Fault(where, value.dump() + " is none of " + schema["enum"].dump());
            }
        }
        if (value.is_number()) {
            if (schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>()) {
                Fault(where, value.dump() + " is below " + schema["minimum"].dump());
            }
            if (schema.contains("maximum") && value.get<double>() > schema["maximum"].get<double>()) {
                Fault(where, value.dump() + " is above " + schema["maximum"].dump());
            }
        }
        if (value.is_string()) {
            CheckString(schema, value.get<std::string>(), where);
        }
        if (value.is_object()) {
            CheckObject(schema, value, where);
        }
        if (value.is_array() && schema.contains("items")) {
            for (size_t i = 0; i < value.size(); ++i) {
                Check(schema["items"], value[i], where + "/" + std::to_string(i));
            }
        }
        CheckCombinations(schema, value, where);
    }

    // Read by Validate, Holds and CheckObject once Check has returned; empty means the value fits.
    std::vector<std::string> m_faults;

private:
    void Fault(const std::string& where, const std::string& what)
    {
        // The root's path is empty and is written as "/", which gives lines such as "/: lacks
        // schema".
        m_faults.push_back((where.empty() ? std::string("/") : where) + ": " + what);
    }

    /// Whether `schema` holds for `value`, without reporting.
    bool Holds(const json& schema, const json& value)
    {
        // The failures of a trial must not reach this list, since a branch that does not fit is no
        // fault by itself. The same root lets its $ref find the definitions.
        Validator inner(m_root);
        inner.Check(schema, value, {});
        return inner.m_faults.empty();
    }

    void CheckRef(const std::string& ref, const json& value, const std::string& where)
    {
        const std::string prefix = "#/$defs/";
        // rfind from position 0 tests whether the text starts with the prefix; "#/$defs/id" then
        // looks up "id". Other targets are reported rather than followed.
        if (ref.rfind(prefix, 0) != 0 || !m_root.contains("$defs") ||
            !m_root["$defs"].contains(ref.substr(prefix.size()))) {
            Fault(where, "the schema refers to " + ref + ", which it does not define");
            return;
        }
        Check(m_root["$defs"][ref.substr(prefix.size())], value, where);
    }

    static bool HasType(const json& type, const json& value)
    {
        if (type.is_array()) {
            for (const json& one : type) {
                if (HasType(one, value)) {
                    return true;
                }
            }
            return false;
        }
        const std::string name = type.get<std::string>();
        if (name == "integer") {
            // JSON Schema counts 2.0 as an integer: cut to a whole number it is still 2, while 1.5
            // becomes 1 and fails.
            return value.is_number_integer() ||
                   (value.is_number_float() &&
                    value.get<double>() == static_cast<double>(value.get<long long>()));
        }
        if (name == "number") {
            return value.is_number();
        }
        if (name == "string") {
            return value.is_string();
        }
        if (name == "boolean") {
            return value.is_boolean();
        }
        if (name == "object") {
            return value.is_object();
        }
        if (name == "array") {
            return value.is_array();
        }
        return name == "null" && value.is_null();
    }

    void CheckString(const json& schema, const std::string& text, const std::string& where)
    {
        if (schema.contains("minLength") && text.size() < schema["minLength"].get<size_t>()) {
            Fault(where, "\"" + text + "\" is shorter than " + schema["minLength"].dump());
        }
        // The search may match anywhere in the text, so a pattern that is to bind the whole string
        // needs ^ and $.
        if (schema.contains("pattern") &&
            !std::regex_search(text,
                               std::regex(schema["pattern"].get<std::string>(), std::regex::ECMAScript))) {
            Fault(where, json(text).dump() + " does not match " + schema["pattern"].dump());
        }
    }

    void CheckObject(const json& schema, const json& value, const std::string& where)
    {
        if (schema.contains("required")) {
            for (const json& key : schema["required"]) {
                if (!value.contains(key.get<std::string>())) {
                    Fault(where, "lacks " + key.get<std::string>());
                }
            }
        }
        // Without "properties" an empty object stands in, so the lookups below treat the keys as
        // unlisted.
        const json properties = schema.value("properties", json::object());
        for (const auto& [key, member] : value.items()) {
            const std::string at = where + "/" + key;
            if (schema.contains("propertyNames")) {
                // The key goes through as a JSON string in its own validator, whose faults are
                // condensed into one at the member's path.
                Validator names(m_root);
                names.Check(schema["propertyNames"], key, {});
                if (!names.m_faults.empty()) {
                    Fault(at, "the key's name breaks the naming rule");
                }
            }
            // additionalProperties reaches only keys that "properties" does not list; where both
            // are silent the member passes.
            if (properties.contains(key)) {
                Check(properties[key], member, at);
            } else if (schema.contains("additionalProperties")) {
                Check(schema["additionalProperties"], member, at);
            }
        }
    }

    // allOf reports each part's own faults through Check, while anyOf and oneOf only ask Holds and
    // report one fault at this place. Faults inside a failed branch therefore do not show.
    void CheckCombinations(const json& schema, const json& value, const std::string& where)
    {
        if (schema.contains("allOf")) {
            for (const json& part : schema["allOf"]) {
                Check(part, value, where);
            }
        }
        if (schema.contains("anyOf")) {
            bool any = false;
            for (const json& part : schema["anyOf"]) {
                any = any || Holds(part, value);
            }
            if (!any) {
                Fault(where, value.dump() + " fits none of anyOf");
            }
        }
        if (schema.contains("oneOf")) {
            // Two fits are as wrong as none, so the branches are counted to the end.
            int fits = 0;
            for (const json& part : schema["oneOf"]) {
                fits += Holds(part, value) ? 1 : 0;
            }
            if (fits != 1) {
                Fault(where, value.dump() + " fits " + std::to_string(fits) + " of oneOf, not exactly one");
            }
        }
        // A condition that does not hold is no fault; it merely leaves "then" unapplied.
        if (schema.contains("if") && schema.contains("then") && Holds(schema["if"], value)) {
            Check(schema["then"], value, where);
        }
    }

    // Only a reference, so the schema must outlive the validator; trials share it without a copy.
    const json& m_root;
};

}  // namespace

std::vector<std::string> Validate(const json& schema, const json& document)
{
    Validator validator(schema);
    validator.Check(schema, document, {});
    return validator.m_faults;
}

const json& ReportSchema()
{
    // Parsed on the first call and kept until the program ends, so the returned reference stays
    // valid. A text that is not JSON would throw from parse.
    static const json schema = json::parse(kReportSchemaText);
    return schema;
}

std::vector<std::string> ValidateReport(const json& report)
{
    return Validate(ReportSchema(), report);
}

std::string FaultText(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults) {
        text += fault + "\n";
    }
    return text;
}

}  // namespace report_schema
