/*
 * Maps a form field to the applicant fact or the document it asks for. A FormField is built from
 * the page's JSON, then fact_for tries the input type, the autocomplete hint and the regex table
 * in that order, while document_for handles uploads separately. A field that fits no fact yields
 * nullopt, and question() can render it as JSON to be asked about.
 */
#include "apply/field_matcher.hpp"

#include <array>
#include <regex>

#include "core/text.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;

// A missing key and a non-string value both give an empty string, so a number such as 5 is
// dropped, not converted.
std::string text(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

struct FactPattern {
  const char* fact;
  const char* autocomplete;  // the standard hint, or empty
  std::regex pattern;        // over name, id, label and placeholder in lower case
};

const std::vector<FactPattern>& patterns() {
  // Compiled once, on the first call, and reused afterwards, since building the regexes is costly.
  static const std::vector<FactPattern> table = [] {
    const auto re = [](const char* expression) {
      return std::regex(expression, std::regex::icase | std::regex::optimize);
    };
    // Order matters: the specific before the general (LinkedIn before "website", first name
    // before "name").
    return std::vector<FactPattern>{
        {"firstName", "given-name", re(R"(first[ _-]?name|given[ _-]?name|\bfname\b|forename)")},
        {"lastName", "family-name", re(R"(last[ _-]?name|family[ _-]?name|surname|\blname\b)")},
        {"email", "email", re(R"(e-?mail)")},
        {"phone", "tel", re(R"(phone|mobile|\btel\b|telephone)")},
        {"linkedin", "", re(R"(linked[ _-]?in)")},
        {"github", "", re(R"(git[ _-]?hub)")},
        {"website", "url", re(R"(website|portfolio|personal (site|page)|\burl\b)")},
        {"currentCompany", "organization",
         re(R"(current (company|employer)|company name|employer|organi[sz]ation)")},
        {"currentTitle", "organization-title",
         re(R"(current (job )?(title|role|position)|job title|headline)")},
        {"yearsExperience", "", re(R"(years (of )?(professional |relevant )?experience)")},
        {"location", "address-level2",
         re(R"(\blocation\b|\bcity\b|where (are you|do you) (based|live)|current address)")},
        {"coverLetterText", "", re(R"(cover[ _-]?letter|motivation|why do you want)")},
        {"summary", "", re(R"(summary|about (you|yourself)|tell us about yourself)")},
        {"fullName", "name", re(R"(full[ _-]?name|your name|legal name|^name$|^\s*name\s*\*?$)")},
    };
  }();
  return table;
}

}  // namespace

FormField FormField::from_json(const json& field) {
  FormField out;
  out.key = text(field, "key");
  // Lower-cased, like autocomplete below, because fact_for compares both with lower-case literals
  // by exact equality.
  out.type = server::to_lower(text(field, "type"));
  out.name = text(field, "name");
  out.label = text(field, "label");
  out.placeholder = text(field, "placeholder");
  out.autocomplete = server::to_lower(text(field, "autocomplete"));
  // A missing flag means optional, but a value that is present and not a boolean makes value()
  // throw.
  out.required = field.value("required", false);
  out.value = text(field, "value");
  for (const auto& option : field.value("options", json::array())) {
    out.options.emplace_back(text(option, "value"), text(option, "label"));
  }
  return out;
}

json FormField::question() const {
  json options_json = json::array();
  // An option without a label is offered by its value, so no choice appears blank.
  for (const auto& [value, label] : options) options_json.push_back(label.empty() ? value : label);
  json out{{"id", key}, {"label", label.empty() ? name : label}, {"type", type}, {"required", required}};
  if (!options_json.empty()) out["options"] = std::move(options_json);
  return out;
}

std::optional<std::string> fact_for(const FormField& field) {
  if (field.type == "file" || field.type == "checkbox" || field.type == "radio") return std::nullopt;
  if (field.type == "email") return "email";
  if (field.type == "tel") return "phone";
  const auto haystack = server::to_lower(field.name + " " + field.label + " " + field.placeholder);
  for (const auto& entry : patterns()) {
    // The hint is tried against the whole table before any regex, so it beats a text match on an
    // earlier row. Rows with an empty hint must be skipped, or a field without autocomplete would
    // equal the first of them and come back as linkedin.
    if (*entry.autocomplete && field.autocomplete == entry.autocomplete) return entry.fact;
  }
  for (const auto& entry : patterns()) {
    if (std::string_view(entry.fact) == "coverLetterText" && field.type != "textarea") continue;
    if (std::string_view(entry.fact) == "summary" && field.type != "textarea") continue;
    if (std::string_view(entry.fact) == "fullName") {
      // Name and label are searched separately because the anchored patterns need the whole
      // string. Name "name" with label "Name" joins to "name name ", which ^name$ cannot match,
      // while either one alone does.
      if (std::regex_search(field.label, entry.pattern) || std::regex_search(field.name, entry.pattern)) {
        return entry.fact;
      }
      continue;
    }
    if (std::regex_search(haystack, entry.pattern)) return entry.fact;
  }
  return std::nullopt;
}

std::string document_for(const FormField& field, bool only_file_input) {
  const auto haystack = server::to_lower(field.name + " " + field.label);
  static const std::regex cover(R"(cover[ _-]?letter|motivation)", std::regex::icase);
  // Tested before only_file_input, so a lone upload labelled "Cover letter" still gets the cover
  // letter.
  if (std::regex_search(haystack, cover)) return "coverLetter";
  static const std::regex resume(R"(resume|résumé|\bcv\b|curriculum)", std::regex::icase);
  if (only_file_input || std::regex_search(haystack, resume)) return "resume";
  return "";
}

}  // namespace korvane::runner
