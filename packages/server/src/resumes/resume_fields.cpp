/*
 * Turns the resume JSON of a create or update request into the members to store. The body is first
 * brought into its stored form, then checked against one shape shared by both kinds of request,
 * and only then completed with steps that rely on the checked types. Nothing here touches the
 * database; the result is what create_resume and update_resume take.
 */
#include "resumes/resume_fields.hpp"

#include "core/json_shape.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The object is closed, so a new resume member has to be listed here before a request may carry
// it. id, createdAt and updatedAt are listed for the same reason: a record checked directly
// against the shape would otherwise be refused.
json build_shape() {
  using namespace shapes;
  // Built from resume_templates, so a template added to that array is accepted here without a
  // second edit.
  json templates = json::array();
  for (const auto& name : resume_templates) templates.push_back(name);
  const json any;
  return {
      {"type", "object"},
      {"additionalProperties", false},
      {"properties",
       {{"id", any},
        {"createdAt", any},
        {"updatedAt", any},
        {"name", required_text(200)},
        {"template", {{"enum", templates}}},
        {"theme", {{"enum", {"dark", "light"}}}},
        {"isDefault", {{"type", "boolean"}}},
        {"summary", text(5000)},
        {"personalInfo", closed_object({{"name", text(200)},
                                        {"email", {{"type", {"string", "null"}},
                                                   {"maxLength", 254},
                                                   {"format", "email"}}},
                                        {"phone", text(40)},
                                        {"location", text(200)},
                                        {"website", web_address()},
                                        {"linkedIn", web_address()},
                                        {"github", web_address()},
                                        {"portfolio", web_address()}})},
        {"experience", list_of(50, closed_object({{"title", required_text(200)},
                                                  {"company", required_text(200)},
                                                  {"startDate", text(40)},
                                                  {"endDate", text(40)},
                                                  {"current", {{"type", "boolean"}}},
                                                  {"location", text(200)},
                                                  {"description", text(5000)},
                                                  {"achievements", text_list(30, 500)},
                                                  {"technologies", text_list(50, 100)}},
                                                 {"title", "company"}))},
        {"education", list_of(30, closed_object({{"degree", required_text(200)},
                                                 {"school", required_text(200)},
                                                 {"field", text(200)},
                                                 {"year", text(40)},
                                                 {"location", text(200)},
                                                 {"gpa", text(20)}},
                                                {"degree", "school"}))},
        {"projects", list_of(50, closed_object({{"title", required_text(200)},
                                                {"description", required_text(5000)},
                                                {"technologies", text_list(50, 100)},
                                                {"link", web_address()}},
                                               {"title", "description"}))},
        {"skills", closed_object({{"technical", text_list(100, 100)},
                                  {"soft", text_list(100, 100)},
                                  {"gaming", text_list(100, 100)}})},
        {"gamingExperience", closed_object({{"gameEngines", text(2000)},
                                            {"platforms", text(2000)},
                                            {"genres", text(2000)},
                                            {"shippedTitles", text(2000)}})}}}};
}

// Runs before the shape check, so the input can still have any type. Wrong types are left as they
// are for check_shape to report.
void add_web_schemes(json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return;
  for (const char* key : keys) {
    if (object.contains(key) && object[key].is_string()) {
      object[key] = with_web_scheme(object[key].get<std::string>());
    }
  }
}

}  // namespace

// Built on the first call and kept for the life of the program, so callers may hold the reference.
const json& resume_shape() {
  static const json shape = build_shape();
  return shape;
}

Result<json> checked_resume_fields(const json& body, bool creating) {
  if (!body.is_object()) return fail(Status::invalid("The resume must be a JSON object"));
  // Trimming comes first so that length limits and required texts are judged on the text that will
  // be stored.
  json fields = trimmed_texts(body);
  // create_resume and update_resume leave only name, template and isDefault out of the JSON data,
  // so these members must go here. Erasing an absent key does nothing.
  for (const char* read_only : {"id", "createdAt", "updatedAt"}) fields.erase(read_only);
  // A bare list of skills (as an empty new resume may send them) is the technical skills.
  if (fields.contains("skills") && fields["skills"].is_array()) {
    // For example, ["C++", "Lua"] becomes {"technical": ["C++", "Lua"]}. This has to precede the
    // check, because the shape takes skills only as an object.
    fields["skills"] = json{{"technical", fields["skills"]}};
  }
  if (fields.contains("personalInfo")) {
    // Done before the check so that the web address rule sees the completed address.
    add_web_schemes(fields["personalInfo"], {"website", "linkedIn", "github", "portfolio"});
  }
  if (fields.contains("projects") && fields["projects"].is_array()) {
    for (auto& project : fields["projects"]) add_web_schemes(project, {"link"});
  }
  // The shape cannot require name, because an update may leave it out; only a create asks for it.
  if (creating && !fields.contains("name")) return fail(Status::invalid("name is required"));
  if (auto checked = check_shape(resume_shape(), fields); !checked) return fail(checked.error());
  // Only nulls inside members are dropped. A null at the top level survives as the update's sign
  // to remove that member.
  fields = without_nested_nulls(std::move(fields));
  // The array test is still needed after the check, since education itself may be null in an
  // update that removes it.
  if (fields.contains("education") && fields["education"].is_array()) {
    for (auto& item : fields["education"]) {
      const auto field = item.find("field");
      // An absent, non-string or empty field takes the degree: { degree: "BSc Physics", field: ""
      // } is stored with field "BSc Physics". The degree can be relied on here because the shape
      // requires it.
      if (field == item.end() || !field->is_string() || field->get<std::string>().empty()) {
        item["field"] = item["degree"];
      }
    }
  }
  return fields;
}

}  // namespace korvane::server
