/*
 * Translates one resume between Korvane's own JSON and the JSON Resume layout, in both directions.
 * Import checks the document against a single shape first, maps it section by section, and hands
 * the result to checked_resume_fields for the final word. Export checks nothing and writes the
 * sections from the text it finds, leaving out most members that are empty. The two directions
 * mirror each other, so a member renamed or moved in one has to be changed in the other as well,
 * or an exported file loses it on the way back.
 */
#include "resumes/json_resume.hpp"

#include <algorithm>

#include "core/json_shape.hpp"
#include "core/json_read.hpp"
#include "core/text.hpp"
#include "resumes/resume_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Written into the export as $schema; import does not read it.
constexpr std::string_view schema_address =
    "https://raw.githubusercontent.com/jsonresume/resume-schema/v1.0.0/schema.json";

// Ten characters are just enough for the longest accepted form, such as 2024-05-31. Null is
// accepted like a missing date.
json date() {
  return {{"type", {"string", "null"}}, {"maxLength", 10}, {"format", "partial-date"}};
}

// Null passes as well as an object, so code that reads such a section must be ready for a null
// value. Nothing forbids additional properties, which is what lets unknown members through.
json open_object(json properties, json required = json::array()) {
  return {{"type", {"object", "null"}},
          {"required", std::move(required)},
          {"properties", std::move(properties)}};
}

// The members Korvane reads, with the limits its resumes have; other members may be there.
json build_import_shape() {
  using namespace shapes;
  const json email{{"type", {"string", "null"}}, {"maxLength", 254}, {"format", "email"}};
  // A project requires only its name here. Its description may be made out of highlights, which a
  // shape for single members can't express, so import_projects refuses a project that has neither.
  return {
      {"type", "object"},
      {"properties",
       {{"basics",
         open_object({{"name", text(200)},
                      {"label", text(200)},
                      {"email", email},
                      {"phone", text(40)},
                      {"url", web_address()},
                      {"summary", text(5000)},
                      {"location", open_object({{"address", text(200)},
                                                {"city", text(200)},
                                                {"region", text(200)},
                                                {"postalCode", text(40)},
                                                {"countryCode", text(10)}})},
                      {"profiles", list_of(20, open_object({{"network", text(100)},
                                                            {"username", text(200)},
                                                            {"url", web_address()}}))}})},
        {"work", list_of(50, open_object({{"name", required_text(200)},
                                          {"position", required_text(200)},
                                          {"location", text(200)},
                                          {"url", web_address()},
                                          {"startDate", date()},
                                          {"endDate", date()},
                                          {"summary", text(5000)},
                                          {"description", text(5000)},
                                          {"highlights", text_list(30, 500)}},
                                         {"name", "position"}))},
        {"education", list_of(30, open_object({{"institution", required_text(200)},
                                               {"studyType", required_text(200)},
                                               {"area", text(200)},
                                               {"url", web_address()},
                                               {"startDate", date()},
                                               {"endDate", date()},
                                               {"score", text(20)},
                                               {"courses", text_list(50, 200)}},
                                              {"institution", "studyType"}))},
        {"skills", list_of(100, open_object({{"name", text(100)},
                                             {"level", text(100)},
                                             {"keywords", text_list(100, 100)}}))},
        {"projects", list_of(50, open_object({{"name", required_text(200)},
                                              {"description", text(5000)},
                                              {"highlights", text_list(30, 500)},
                                              {"keywords", text_list(50, 100)},
                                              {"url", web_address()},
                                              {"startDate", date()},
                                              {"endDate", date()}},
                                             {"name"}))},
        {"meta", open_object({{"korvane", {{"type", {"object", "null"}}}}})}}}};
}

}  // namespace

// Built on the first call and kept for the life of the program, so callers may hold on to the
// reference.
const json& json_resume_shape() {
  static const json shape = build_import_shape();
  return shape;
}

namespace {

// Puts text members into `out` only when they are non-blank.
void put(json& out, std::string_view key, const std::string& value) {
  // An empty value leaves a member that is already in out as it was; it does not clear it.
  if (!value.empty()) out[std::string(key)] = value;
}

// A null value counts as empty too, so neither null nor [] is ever written.
void put_list(json& out, std::string_view key, json values) {
  if (!values.empty()) out[std::string(key)] = std::move(values);
}

// The type test comes first because get<std::string>() throws on anything but a string.
bool has_text(const json& value) {
  return value.is_string() && !trim(value.get<std::string>()).empty();
}

json import_person(const json& basics) {
  json person = json::object();
  put(person, "name", member_text(basics, "name"));
  put(person, "email", member_text(basics, "email"));
  put(person, "phone", member_text(basics, "phone"));
  // basics.url fills portfolio, which leaves website free for a profile link further down.
  put(person, "portfolio", member_text(basics, "url"));
  // The shape lets basics be null, and value() throws on anything but an object, hence the test
  // before it.
  const json location = basics.is_object() ? basics.value("location", json::object()) : json();
  std::string place = member_text(location, "address");
  if (place.empty()) {
    // Used only when there is no address line. City "Oslo" and country code "NO" without a region
    // give "Oslo, NO"; the postal code is not carried over.
    for (const char* part : {"city", "region", "countryCode"}) {
      const auto piece = member_text(location, part);
      if (!piece.empty()) place += (place.empty() ? "" : ", ") + piece;
    }
  }
  put(person, "location", place);
  for (const auto& profile : member_list(basics, "profiles")) {
    const auto network = to_lower(member_text(profile, "network"));
    const auto url = member_text(profile, "url");
    // A profile with only a username gives no link to keep.
    if (url.empty()) continue;
    // The network is matched as lower-case part of the text, so "LinkedIn" and "linkedin.com" both
    // count. If several profiles match, the last one wins.
    if (network.find("linkedin") != std::string::npos) {
      put(person, "linkedIn", url);
    } else if (network.find("github") != std::string::npos) {
      put(person, "github", url);
    } else if (!person.contains("website")) {
      // Of the profiles on other networks the first one is kept, unlike LinkedIn and GitHub above,
      // where a later link replaces an earlier one.
      put(person, "website", url);
    }
  }
  return person;
}

json import_skills(const json& document) {
  // All three groups exist from the start, so a document without skills still yields three empty
  // lists.
  json skills{{"technical", json::array()}, {"soft", json::array()}, {"gaming", json::array()}};
  for (const auto& entry : member_list(document, "skills")) {
    const auto name = member_text(entry, "name");
    const auto lower = to_lower(name);
    // The entry's name picks the group, and a name that matches neither word goes to technical.
    // The names to_json_resume writes, "Technical", "Soft Skills" and "Gaming", each find their
    // own group again.
    const char* group = lower.find("soft") != std::string::npos     ? "soft"
                        : lower.find("gaming") != std::string::npos ? "gaming"
                                                                    : "technical";
    auto keywords = member_texts(entry, "keywords");
    // An entry without keywords is itself the skill: {"name": "C++"} adds "C++" to technical. When
    // there are keywords, the name serves only to pick the group.
    if (keywords.empty() && !name.empty()) keywords.push_back(name);
    for (auto& keyword : keywords) skills[group].push_back(std::move(keyword));
  }
  return skills;
}

Result<json> import_projects(const json& document) {
  json projects = json::array();
  const auto& items = member_list(document, "projects");
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    std::string description = member_text(item, "description");
    for (const auto& highlight : member_texts(item, "highlights")) {
      // Korvane's projects have no highlights, so each is added on a line of its own: "A puzzle
      // game" with the highlight "Won a jam" becomes two lines.
      description += (description.empty() ? "" : "\n") + highlight;
    }
    // The position is put in the message so the user can find the project, counted from 0 as in
    // the shape's own messages.
    if (description.empty()) {
      return fail(Status::invalid("projects[" + std::to_string(i) +
                                  "] needs a description or highlights"));
    }
    // Each part is within its limit, but the joined text need not be: 5000 for the description
    // plus 30 highlights of 500 with their line breaks comes to 20030, so it is cut rather than
    // refused.
    json project{{"title", member_text(item, "name")},
                 {"description", truncate_utf8(description, 5000)}};
    put_list(project, "technologies", member_texts(item, "keywords"));
    put(project, "link", member_text(item, "url"));
    projects.push_back(std::move(project));
  }
  return projects;
}

json export_basics(const json& resume) {
  const json person = resume.value("personalInfo", json::object());
  json basics = json::object();
  put(basics, "name", member_text(person, "name"));
  put(basics, "email", member_text(person, "email"));
  put(basics, "phone", member_text(person, "phone"));
  auto url = member_text(person, "portfolio");
  // basics has room for one address, so website is used only when there is no portfolio.
  if (url.empty()) url = member_text(person, "website");
  put(basics, "url", url);
  put(basics, "summary", member_text(resume, "summary"));
  if (const auto place = member_text(person, "location"); !place.empty()) {
    // A resume holds its location as one text, so it goes whole into address. import_person looks
    // at address before the other parts and gets the same text back.
    basics["location"] = {{"address", place}};
  }
  json profiles = json::array();
  // import_person recognises these two by the network name, so the names must keep containing
  // "linkedin" and "github" when lower-cased.
  for (const auto& [key, network] : {std::pair{"linkedIn", "LinkedIn"}, std::pair{"github", "GitHub"}}) {
    if (const auto address = member_text(person, key); !address.empty()) {
      profiles.push_back({{"network", network}, {"url", address}});
    }
  }
  put_list(basics, "profiles", std::move(profiles));
  return basics;
}

}  // namespace

json to_json_resume(const json& resume) {
  json work = json::array();
  for (const auto& item : member_list(resume, "experience")) {
    // The two members that the import shape requires are set directly; the optional ones go
    // through put and drop out when empty.
    json entry{{"name", member_text(item, "company")}, {"position", member_text(item, "title")}};
    put(entry, "location", member_text(item, "location"));
    put(entry, "startDate", member_text(item, "startDate"));
    put(entry, "endDate", member_text(item, "endDate"));
    put(entry, "summary", member_text(item, "description"));
    put_list(entry, "highlights", member_texts(item, "achievements"));
    work.push_back(std::move(entry));
  }
  json education = json::array();
  for (const auto& item : member_list(resume, "education")) {
    json entry{{"institution", member_text(item, "school")}, {"studyType", member_text(item, "degree")}};
    put(entry, "area", member_text(item, "field"));
    // A resume has one year per education item. It travels as endDate, which from_json_resume
    // reads first.
    put(entry, "endDate", member_text(item, "year"));
    put(entry, "score", member_text(item, "gpa"));
    education.push_back(std::move(entry));
  }
  json skills = json::array();
  const json groups = resume.value("skills", json::object());
  // import_skills sorts by these names, so a change here must still contain "soft" and "gaming"
  // for those two groups.
  for (const auto& [key, name] : {std::pair{"technical", "Technical"},
                                  std::pair{"soft", "Soft Skills"}, std::pair{"gaming", "Gaming"}}) {
    if (auto keywords = member_texts(groups, key); !keywords.empty()) {
      skills.push_back({{"name", name}, {"keywords", std::move(keywords)}});
    }
  }
  json projects = json::array();
  for (const auto& item : member_list(resume, "projects")) {
    json entry{{"name", member_text(item, "title")}, {"description", member_text(item, "description")}};
    put_list(entry, "keywords", member_texts(item, "technologies"));
    put(entry, "url", member_text(item, "link"));
    projects.push_back(std::move(entry));
  }
  // These have no member of their own in the format. On import the name found here takes
  // precedence over anything in basics.
  json korvane{{"name", member_text(resume, "name")},
               {"template", member_text(resume, "template")},
               {"theme", member_text(resume, "theme")}};
  if (resume.contains("gamingExperience") && resume["gamingExperience"].is_object()) {
    korvane["gamingExperience"] = resume["gamingExperience"];
  }
  json meta{{"version", "v1.0.0"}, {"korvane", std::move(korvane)}};
  put(meta, "lastModified", member_text(resume, "updatedAt"));
  return {{"$schema", schema_address}, {"basics", export_basics(resume)},
          {"work", std::move(work)},   {"education", std::move(education)},
          {"skills", std::move(skills)}, {"projects", std::move(projects)},
          {"meta", std::move(meta)}};
}

Result<json> from_json_resume(const json& document) {
  // Everything below relies on this, since value() throws when the document is not an object.
  if (!document.is_object()) return fail(Status::invalid("A JSON Resume file is a JSON object"));
  if (auto checked = check_shape(json_resume_shape(), document); !checked) {
    return fail(checked.error());
  }
  // The default covers only a missing member; one that is present but null comes back as null.
  // That is why meta is tested again before korvane is read from it.
  const json basics = document.value("basics", json::object());
  const json meta = document.value("meta", json::object());
  const json korvane = meta.is_object() ? meta.value("korvane", json::object()) : json::object();

  json fields = json::object();
  std::string name = member_text(korvane, "name");
  // The name falls back step by step: korvane's own name, then the label ("Level Designer"), then
  // the person's name with a suffix ("Ada resume"), and a fixed text at the end, so the field is
  // never empty.
  if (name.empty()) name = member_text(basics, "label");
  if (name.empty() && !member_text(basics, "name").empty()) name = member_text(basics, "name") + " resume";
  fields["name"] = name.empty() ? "Imported resume" : name;
  const auto template_id = member_text(korvane, "template");
  // An unknown template, like an unknown theme below, is left out instead of failing the import.
  if (std::ranges::find(resume_templates, template_id) != resume_templates.end()) {
    fields["template"] = template_id;
  }
  if (const auto theme = member_text(korvane, "theme"); theme == "dark" || theme == "light") {
    fields["theme"] = theme;
  }
  fields["personalInfo"] = import_person(basics);
  put(fields, "summary", member_text(basics, "summary"));

  fields["experience"] = json::array();
  for (const auto& item : member_list(document, "work")) {
    json entry{{"title", member_text(item, "position")}, {"company", member_text(item, "name")}};
    put(entry, "startDate", member_text(item, "startDate"));
    put(entry, "endDate", member_text(item, "endDate"));
    put(entry, "location", member_text(item, "location"));
    // summary wins when it holds more than blanks; description is the fallback.
    const auto description = has_text(item.value("summary", json())) ? member_text(item, "summary")
                                                                      : member_text(item, "description");
    put(entry, "description", description);
    put_list(entry, "achievements", member_texts(item, "highlights"));
    fields["experience"].push_back(std::move(entry));
  }
  fields["education"] = json::array();
  for (const auto& item : member_list(document, "education")) {
    json entry{{"degree", member_text(item, "studyType")}, {"school", member_text(item, "institution")}};
    put(entry, "field", member_text(item, "area"));
    auto year = member_text(item, "endDate");
    // Studies with no end date take the start date: startDate "2021" alone gives year "2021".
    if (year.empty()) year = member_text(item, "startDate");
    put(entry, "year", year);
    put(entry, "gpa", member_text(item, "score"));
    fields["education"].push_back(std::move(entry));
  }
  fields["skills"] = import_skills(document);
  // The only section that can still fail after the shape check, because of the rule about
  // descriptions.
  auto projects = import_projects(document);
  if (!projects) return fail(projects.error());
  fields["projects"] = std::move(*projects);
  // contains() is false on a null korvane, so that case needs no test of its own.
  if (korvane.contains("gamingExperience") && korvane["gamingExperience"].is_object()) {
    fields["gamingExperience"] = korvane["gamingExperience"];
  }
  // The mapped fields must also pass the rules for stored resumes, since the values above were
  // moved and joined after the shape check.
  return checked_resume_fields(fields, true);
}

}  // namespace korvane::server
