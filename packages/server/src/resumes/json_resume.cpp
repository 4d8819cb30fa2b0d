#include "resumes/json_resume.hpp"

#include <algorithm>

#include "core/json_shape.hpp"
#include "core/text.hpp"
#include "resumes/resume_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view schema_address =
    "https://raw.githubusercontent.com/jsonresume/resume-schema/v1.0.0/schema.json";

json date() {
  return {{"type", {"string", "null"}}, {"maxLength", 10}, {"format", "partial-date"}};
}

json open_object(json properties, json required = json::array()) {
  return {{"type", {"object", "null"}},
          {"required", std::move(required)},
          {"properties", std::move(properties)}};
}

// The members Korvane reads, with the limits its resumes have; other members may be there.
json build_import_shape() {
  using namespace shapes;
  const json email{{"type", {"string", "null"}}, {"maxLength", 254}, {"format", "email"}};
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

const json& json_resume_shape() {
  static const json shape = build_import_shape();
  return shape;
}

namespace {

std::string text_of(const json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? trim(found->get<std::string>())
                                                     : std::string();
}

json texts_of(const json& object, std::string_view key) {
  json out = json::array();
  if (!object.is_object() || !object.contains(key) || !object[key].is_array()) return out;
  for (const auto& item : object[key]) {
    if (item.is_string() && !trim(item.get<std::string>()).empty()) {
      out.push_back(trim(item.get<std::string>()));
    }
  }
  return out;
}

const json& list_of(const json& object, std::string_view key) {
  static const json empty = json::array();
  if (!object.is_object()) return empty;
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

// Puts text members into `out` only when they are non-blank.
void put(json& out, std::string_view key, const std::string& value) {
  if (!value.empty()) out[std::string(key)] = value;
}

void put_list(json& out, std::string_view key, json values) {
  if (!values.empty()) out[std::string(key)] = std::move(values);
}

bool has_text(const json& value) {
  return value.is_string() && !trim(value.get<std::string>()).empty();
}

json import_person(const json& basics) {
  json person = json::object();
  put(person, "name", text_of(basics, "name"));
  put(person, "email", text_of(basics, "email"));
  put(person, "phone", text_of(basics, "phone"));
  put(person, "portfolio", text_of(basics, "url"));
  const json location = basics.is_object() ? basics.value("location", json::object()) : json();
  std::string place = text_of(location, "address");
  if (place.empty()) {
    for (const char* part : {"city", "region", "countryCode"}) {
      const auto piece = text_of(location, part);
      if (!piece.empty()) place += (place.empty() ? "" : ", ") + piece;
    }
  }
  put(person, "location", place);
  for (const auto& profile : list_of(basics, "profiles")) {
    const auto network = to_lower(text_of(profile, "network"));
    const auto url = text_of(profile, "url");
    if (url.empty()) continue;
    if (network.find("linkedin") != std::string::npos) {
      put(person, "linkedIn", url);
    } else if (network.find("github") != std::string::npos) {
      put(person, "github", url);
    } else if (!person.contains("website")) {
      put(person, "website", url);
    }
  }
  return person;
}

json import_skills(const json& document) {
  json skills{{"technical", json::array()}, {"soft", json::array()}, {"gaming", json::array()}};
  for (const auto& entry : list_of(document, "skills")) {
    const auto name = text_of(entry, "name");
    const auto lower = to_lower(name);
    const char* group = lower.find("soft") != std::string::npos     ? "soft"
                        : lower.find("gaming") != std::string::npos ? "gaming"
                                                                    : "technical";
    auto keywords = texts_of(entry, "keywords");
    if (keywords.empty() && !name.empty()) keywords.push_back(name);
    for (auto& keyword : keywords) skills[group].push_back(std::move(keyword));
  }
  return skills;
}

Result<json> import_projects(const json& document) {
  json projects = json::array();
  const auto& items = list_of(document, "projects");
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    std::string description = text_of(item, "description");
    for (const auto& highlight : texts_of(item, "highlights")) {
      description += (description.empty() ? "" : "\n") + highlight.get<std::string>();
    }
    if (description.empty()) {
      return fail(Status::invalid("projects[" + std::to_string(i) +
                                  "] needs a description or highlights"));
    }
    json project{{"title", text_of(item, "name")},
                 {"description", truncate_utf8(description, 5000)}};
    put_list(project, "technologies", texts_of(item, "keywords"));
    put(project, "link", text_of(item, "url"));
    projects.push_back(std::move(project));
  }
  return projects;
}

json export_basics(const json& resume) {
  const json person = resume.value("personalInfo", json::object());
  json basics = json::object();
  put(basics, "name", text_of(person, "name"));
  put(basics, "email", text_of(person, "email"));
  put(basics, "phone", text_of(person, "phone"));
  auto url = text_of(person, "portfolio");
  if (url.empty()) url = text_of(person, "website");
  put(basics, "url", url);
  put(basics, "summary", text_of(resume, "summary"));
  if (const auto place = text_of(person, "location"); !place.empty()) {
    basics["location"] = {{"address", place}};
  }
  json profiles = json::array();
  for (const auto& [key, network] : {std::pair{"linkedIn", "LinkedIn"}, std::pair{"github", "GitHub"}}) {
    if (const auto address = text_of(person, key); !address.empty()) {
      profiles.push_back({{"network", network}, {"url", address}});
    }
  }
  put_list(basics, "profiles", std::move(profiles));
  return basics;
}

}  // namespace

json to_json_resume(const json& resume) {
  json work = json::array();
  for (const auto& item : list_of(resume, "experience")) {
    json entry{{"name", text_of(item, "company")}, {"position", text_of(item, "title")}};
    put(entry, "location", text_of(item, "location"));
    put(entry, "startDate", text_of(item, "startDate"));
    put(entry, "endDate", text_of(item, "endDate"));
    put(entry, "summary", text_of(item, "description"));
    put_list(entry, "highlights", texts_of(item, "achievements"));
    work.push_back(std::move(entry));
  }
  json education = json::array();
  for (const auto& item : list_of(resume, "education")) {
    json entry{{"institution", text_of(item, "school")}, {"studyType", text_of(item, "degree")}};
    put(entry, "area", text_of(item, "field"));
    put(entry, "endDate", text_of(item, "year"));
    put(entry, "score", text_of(item, "gpa"));
    education.push_back(std::move(entry));
  }
  json skills = json::array();
  const json groups = resume.value("skills", json::object());
  for (const auto& [key, name] : {std::pair{"technical", "Technical"},
                                  std::pair{"soft", "Soft Skills"}, std::pair{"gaming", "Gaming"}}) {
    if (auto keywords = texts_of(groups, key); !keywords.empty()) {
      skills.push_back({{"name", name}, {"keywords", std::move(keywords)}});
    }
  }
  json projects = json::array();
  for (const auto& item : list_of(resume, "projects")) {
    json entry{{"name", text_of(item, "title")}, {"description", text_of(item, "description")}};
    put_list(entry, "keywords", texts_of(item, "technologies"));
    put(entry, "url", text_of(item, "link"));
    projects.push_back(std::move(entry));
  }
  json korvane{{"name", text_of(resume, "name")},
               {"template", text_of(resume, "template")},
               {"theme", text_of(resume, "theme")}};
  if (resume.contains("gamingExperience") && resume["gamingExperience"].is_object()) {
    korvane["gamingExperience"] = resume["gamingExperience"];
  }
  json meta{{"version", "v1.0.0"}, {"korvane", std::move(korvane)}};
  put(meta, "lastModified", text_of(resume, "updatedAt"));
  return {{"$schema", schema_address}, {"basics", export_basics(resume)},
          {"work", std::move(work)},   {"education", std::move(education)},
          {"skills", std::move(skills)}, {"projects", std::move(projects)},
          {"meta", std::move(meta)}};
}

Result<json> from_json_resume(const json& document) {
  if (!document.is_object()) return fail(Status::invalid("A JSON Resume file is a JSON object"));
  if (auto checked = check_shape(json_resume_shape(), document); !checked) {
    return fail(checked.error());
  }
  const json basics = document.value("basics", json::object());
  const json meta = document.value("meta", json::object());
  const json korvane = meta.is_object() ? meta.value("korvane", json::object()) : json::object();

  json fields = json::object();
  std::string name = text_of(korvane, "name");
  if (name.empty()) name = text_of(basics, "label");
  if (name.empty() && !text_of(basics, "name").empty()) name = text_of(basics, "name") + " resume";
  fields["name"] = name.empty() ? "Imported resume" : name;
  const auto template_id = text_of(korvane, "template");
  if (std::ranges::find(resume_templates, template_id) != resume_templates.end()) {
    fields["template"] = template_id;
  }
  if (const auto theme = text_of(korvane, "theme"); theme == "dark" || theme == "light") {
    fields["theme"] = theme;
  }
  fields["personalInfo"] = import_person(basics);
  put(fields, "summary", text_of(basics, "summary"));

  fields["experience"] = json::array();
  for (const auto& item : list_of(document, "work")) {
    json entry{{"title", text_of(item, "position")}, {"company", text_of(item, "name")}};
    put(entry, "startDate", text_of(item, "startDate"));
    put(entry, "endDate", text_of(item, "endDate"));
    put(entry, "location", text_of(item, "location"));
    const auto description = has_text(item.value("summary", json())) ? text_of(item, "summary")
                                                                      : text_of(item, "description");
    put(entry, "description", description);
    put_list(entry, "achievements", texts_of(item, "highlights"));
    fields["experience"].push_back(std::move(entry));
  }
  fields["education"] = json::array();
  for (const auto& item : list_of(document, "education")) {
    json entry{{"degree", text_of(item, "studyType")}, {"school", text_of(item, "institution")}};
    put(entry, "field", text_of(item, "area"));
    auto year = text_of(item, "endDate");
    if (year.empty()) year = text_of(item, "startDate");
    put(entry, "year", year);
    put(entry, "gpa", text_of(item, "score"));
    fields["education"].push_back(std::move(entry));
  }
  fields["skills"] = import_skills(document);
  auto projects = import_projects(document);
  if (!projects) return fail(projects.error());
  fields["projects"] = std::move(*projects);
  if (korvane.contains("gamingExperience") && korvane["gamingExperience"].is_object()) {
    fields["gamingExperience"] = korvane["gamingExperience"];
  }
  return checked_resume_fields(fields, true);
}

}  // namespace korvane::server
