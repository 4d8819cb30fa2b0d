#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace korvane::runner {

// One field of an application form as the page script describes it.
struct FormField {
  std::string key;  // the page's handle for it
  std::string type;  // text, email, tel, select, radio, checkbox, textarea, file, …
  std::string name;
  std::string label;
  std::string placeholder;
  std::string autocomplete;
  bool required = false;
  std::string value;  // what it holds now
  std::vector<std::pair<std::string, std::string>> options;  // value, label

  static FormField from_json(const nlohmann::json& field);
  nlohmann::json question() const;  // what the AI is asked about it
};

// What the applicant's profile and resume say, by fact: firstName, lastName, fullName,
// email, phone, location, linkedin, github, website, currentCompany, currentTitle,
// yearsExperience, summary, coverLetterText.
using ApplicantFacts = nlohmann::json;

// The fact a field asks for, read from its autocomplete hint, type, name, id, label and
// placeholder; nothing when none fits.
std::optional<std::string> fact_for(const FormField& field);

// Which document a file input wants: "resume" or "coverLetter" (a lone file input is the
// resume).
std::string document_for(const FormField& field, bool only_file_input);

}  // namespace korvane::runner
