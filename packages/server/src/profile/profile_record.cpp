/*
 * Checks changes to the user profile, merges them into the stored JSON and derives the answer and
 * a completeness score from it. validate_profile_patch builds a patch holding only checked values,
 * with null standing for removal, and merge_profile applies that patch to the stored profile.
 * Nested objects go through their own checkers, which build a fresh object from accepted keys
 * instead of copying the input. The first failed check ends the validation with its error, so no
 * partial patch is handed back. Nothing here reads or writes storage.
 */
#include "profile/profile_record.hpp"

#include <array>
#include <cmath>

#include "core/json_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The keys a profile body may contain. id, createdAt and updatedAt are accepted so that a client
// can send back an answer it received, but they never enter the patch.
constexpr std::array<std::string_view, 18> profile_fields{"id",
                                                          "createdAt",
                                                          "updatedAt",
                                                          "name",
                                                          "email",
                                                          "phone",
                                                          "location",
                                                          "website",
                                                          "linkedin",
                                                          "github",
                                                          "summary",
                                                          "currentRole",
                                                          "currentCompany",
                                                          "yearsExperience",
                                                          "technicalSkills",
                                                          "softSkills",
                                                          "gamingExperience",
                                                          "careerGoals"};

// These fields share one length limit in validate_profile_patch. email is listed here too and gets
// its address check afterwards.
constexpr std::array<std::string_view, 9> short_text_fields{
    "name",   "phone",       "location",       "website", "linkedin",
    "github", "currentRole", "currentCompany", "email"};

// The values offered to one_of for experienceLevel.
constexpr std::array<std::string_view, 7> experience_levels{
    "entry", "junior", "mid", "senior", "lead", "principal", "director"};

// The roles accepted as gamingExperience.specializations. The size of this array is also the limit
// on how many a profile may list, so adding a role raises that limit too.
constexpr std::array<std::string_view, 32> role_taxonomy{"game-programming",
                                                         "gameplay-programming",
                                                         "engine-programming",
                                                         "graphics-programming",
                                                         "ai-programming",
                                                         "ui-programming",
                                                         "network-programming",
                                                         "tools-programming",
                                                         "game-design",
                                                         "level-design",
                                                         "narrative-design",
                                                         "systems-design",
                                                         "ui-ux-design",
                                                         "3d-art",
                                                         "2d-art",
                                                         "concept-art",
                                                         "character-art",
                                                         "environment-art",
                                                         "vfx-art",
                                                         "animation",
                                                         "rigging",
                                                         "technical-art",
                                                         "audio-design",
                                                         "sound-engineering",
                                                         "music-composition",
                                                         "quality-assurance",
                                                         "production",
                                                         "project-management",
                                                         "marketing",
                                                         "community-management",
                                                         "business-development",
                                                         "data-analytics"};

constexpr std::array<std::string_view, 4> remote_preferences{"onsite", "hybrid", "remote",
                                                             "flexible"};

// Limits on the number of entries in a list and on the size of one entry. shippedTitles uses the
// first as well, while platforms of a shipped title has a smaller limit of its own.
constexpr std::size_t max_list = 100;
constexpr std::size_t max_item = 120;

// Copies the checked value of one field into `out` (when the field was given).
template <typename T>
Outcome put(json& out, std::string_view key, Result<std::optional<T>> value) {
  // The value has three states: an error is passed on, an empty optional means the field was not
  // given and leaves out untouched, and a present value is stored.
  if (!value) return fail(value.error());
  if (*value) out[std::string(key)] = **value;
  return {};
}

// Stops at the first bad list. Lists before it are already in out, which is harmless because the
// callers drop out on failure.
Outcome put_lists(json& out, const JsonFields& fields,
                  std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (auto done = put(out, key, fields.text_list(key, max_list, max_item)); !done) return done;
  }
  return {};
}

// The path carries the position of the title counted from 0, so an error for the second entry
// names gamingExperience.shippedTitles.1.
Result<json> shipped_title(const json& item, const std::string& path) {
  if (!item.is_object()) return fail(Status::invalid(path + " must be an object"));
  JsonFields fields(item, path);
  static constexpr std::array<std::string_view, 5> keys{"name", "platforms", "releaseDate", "role",
                                                        "teamSize"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  if (auto done = put(out, "name", fields.text("name", 200)); !done) return fail(done.error());
  if (auto done = put(out, "platforms", fields.text_list("platforms", 30, max_item)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "releaseDate", fields.text("releaseDate", 40)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "role", fields.text("role", 200)); !done) return fail(done.error());
  if (auto done = put(out, "teamSize", fields.number("teamSize", 0, 1e6)); !done) {
    return fail(done.error());
  }
  return out;
}

// The result holds just the keys that were given, so an empty object stays empty and no defaults
// are stored.
Result<json> gaming_experience(const json& value) {
  JsonFields fields(value, "gamingExperience");
  static constexpr std::array<std::string_view, 7> keys{
      "yearsInGaming", "experienceLevel", "specializations", "gameEngines",
      "platforms",     "genres",          "shippedTitles"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  if (auto done = put(out, "yearsInGaming", fields.number("yearsInGaming", 0, 80)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "experienceLevel", fields.one_of("experienceLevel", experience_levels));
      !done) {
    return fail(done.error());
  }
  // specializations is left out of this call because its entries must also be found in
  // role_taxonomy.
  if (auto done = put_lists(out, fields, {"gameEngines", "platforms", "genres"}); !done) {
    return fail(done.error());
  }
  auto specializations = fields.text_list("specializations", role_taxonomy.size(), max_item);
  if (!specializations) return fail(specializations.error());
  if (*specializations) {
    // Roles are compared exactly, so "Rigging" is refused while "rigging" passes. One unknown role
    // refuses the whole patch instead of being skipped.
    for (const auto& role : **specializations) {
      if (std::ranges::find(role_taxonomy, role) == role_taxonomy.end()) {
        return fail(
            Status::invalid("gamingExperience.specializations has an unknown role '" + role + "'"));
      }
    }
    out["specializations"] = **specializations;
  }
  auto titles = fields.list("shippedTitles", max_list);
  if (!titles) return fail(titles.error());
  if (*titles) {
    // The list is built separately and stored after the last title has passed. An empty list in
    // the body is stored as an empty list, which differs from leaving the key out.
    json list = json::array();
    for (std::size_t i = 0; i < (*titles)->size(); ++i) {
      auto title =
          shipped_title((**titles)[i], "gamingExperience.shippedTitles." + std::to_string(i));
      if (!title) return fail(title.error());
      list.push_back(std::move(*title));
    }
    out["shippedTitles"] = std::move(list);
  }
  return out;
}

// min and max must come together, so a range with just a currency is refused. Equal values are
// allowed: 50000 to 50000 passes, 50000 to 40000 does not.
Result<json> salary_range(const json& value) {
  JsonFields fields(value, "careerGoals.salaryRange");
  static constexpr std::array<std::string_view, 3> keys{"min", "max", "currency"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto min = fields.number("min", 0, 1e9);
  auto max = fields.number("max", 0, 1e9);
  if (!min) return fail(min.error());
  if (!max) return fail(max.error());
  // This test has to come before the comparison below, which dereferences both optionals.
  if (!*min || !*max) {
    return fail(Status::invalid("careerGoals.salaryRange needs both min and max"));
  }
  if (**min > **max) {
    return fail(Status::invalid("careerGoals.salaryRange.min must not exceed max"));
  }
  json out{{"min", **min}, {"max", **max}};
  if (auto done = put(out, "currency", fields.text("currency", 10)); !done) {
    return fail(done.error());
  }
  return out;
}

// Works like gaming_experience, and hands the nested salary range to salary_range, which puts its
// full path into its messages.
Result<json> career_goals(const json& value) {
  JsonFields fields(value, "careerGoals");
  static constexpr std::array<std::string_view, 6> keys{
      "desiredRoles",      "preferredCompanySize", "preferredLocations",
      "willingToRelocate", "remotePreference",     "salaryRange"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  if (auto done =
          put_lists(out, fields, {"desiredRoles", "preferredCompanySize", "preferredLocations"});
      !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "willingToRelocate", fields.boolean("willingToRelocate")); !done) {
    return fail(done.error());
  }
  if (auto done =
          put(out, "remotePreference", fields.one_of("remotePreference", remote_preferences));
      !done) {
    return fail(done.error());
  }
  // No salaryRange leaves the key out of the result. A given one must pass as a whole.
  auto salary = fields.object("salaryRange");
  if (!salary) return fail(salary.error());
  if (*salary) {
    auto range = salary_range(**salary);
    if (!range) return fail(range.error());
    out["salaryRange"] = std::move(*range);
  }
  return out;
}

// A missing key, a value that is not a string and a text of nothing but spaces, tabs or line
// breaks all count as not filled.
bool filled_text(const json& stored, std::string_view key) {
  auto found = stored.find(key);
  return found != stored.end() && found->is_string() &&
         found->get_ref<const std::string&>().find_first_not_of(" \t\r\n") != std::string::npos;
}

// An empty array counts as not filled, so emptying a list lowers the completeness again.
bool filled_list(const json& stored, std::string_view key) {
  auto found = stored.find(key);
  return found != stored.end() && found->is_array() && !found->empty();
}

}  // namespace

// Removals are collected first, and most of the later checks skip a key that is already in the
// patch. Without that, a blank text meant as a removal would go on to the check for its type. A
// field absent from the body stays absent from the patch and so keeps its stored value.
Result<json> validate_profile_patch(const json& body) {
  JsonFields fields(body);
  if (auto known = fields.only(profile_fields); !known) return fail(known.error());
  json patch = json::object();
  // Blank text and null both mean "remove this field".
  for (const auto& [key, value] : body.items()) {
    if (value.is_null() ||
        (value.is_string() &&
         value.get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos)) {
      // Null or blank values for these three keys are ignored, so a body cannot ask for their
      // removal.
      if (key != "id" && key != "createdAt" && key != "updatedAt") patch[key] = nullptr;
    }
  }
  for (auto key : short_text_fields) {
    if (patch.contains(key)) continue;
    if (auto done = put(patch, key, fields.text(key, 300)); !done) return fail(done.error());
  }
  if (!patch.contains("summary")) {
    if (auto done = put(patch, "summary", fields.text("summary", 10000)); !done) {
      return fail(done.error());
    }
  }
  // An email marked for removal is null at this point, so the is_string test keeps it away from
  // the address check.
  if (patch.contains("email") && patch["email"].is_string() &&
      !is_email_address(patch["email"].get<std::string>())) {
    return fail(Status::invalid("email must be a valid e-mail address"));
  }
  if (!patch.contains("yearsExperience")) {
    if (auto done = put(patch, "yearsExperience", fields.number("yearsExperience", 0, 80)); !done) {
      return fail(done.error());
    }
  }
  // An empty array is not a removal: it goes through text_list like any other list, whereas null
  // erases the field.
  for (auto key : {"technicalSkills", "softSkills"}) {
    if (patch.contains(key)) continue;
    if (auto done = put(patch, key, fields.text_list(key, max_list, max_item)); !done) {
      return fail(done.error());
    }
  }
  // When object() yields no value the patch is left alone, so a null recorded by the loop above
  // still removes the field.
  if (auto gaming = fields.object("gamingExperience"); !gaming) {
    return fail(gaming.error());
  } else if (*gaming) {
    auto checked = gaming_experience(**gaming);
    if (!checked) return fail(checked.error());
    // The checked object becomes the whole new value, as merge_profile does not merge below the
    // top level. If genres is stored and the patch sends just yearsInGaming, genres is gone
    // afterwards. careerGoals behaves the same way.
    patch["gamingExperience"] = std::move(*checked);
  }
  if (auto goals = fields.object("careerGoals"); !goals) {
    return fail(goals.error());
  } else if (*goals) {
    auto checked = career_goals(**goals);
    if (!checked) return fail(checked.error());
    patch["careerGoals"] = std::move(*checked);
  }
  return patch;
}

// Stored data that is not an object is replaced by an empty one, so the first save needs no
// special case. Removing a key that is not stored does nothing, and keys the patch does not name
// are kept.
json merge_profile(json stored, const json& patch) {
  if (!stored.is_object()) stored = json::object();
  for (const auto& [key, value] : patch.items()) {
    if (value.is_null()) {
      stored.erase(key);
    } else {
      stored[key] = value;
    }
  }
  return stored;
}

// Fills in defaults on a copy, so they appear in the answer without being stored. name, the skill
// lists and the two nested objects are present in the answer, while other unset fields stay
// absent.
json profile_answer(const StoredDocument& stored) {
  json answer = stored.data;
  answer["id"] = "default";
  if (!answer.contains("name")) answer["name"] = "";
  for (auto key : {"technicalSkills", "softSkills"}) {
    if (!answer.contains(key)) answer[key] = json::array();
  }
  for (auto key : {"gamingExperience", "careerGoals"}) {
    if (!answer.contains(key)) answer[key] = json::object();
  }
  // The timestamps come from the document and overwrite keys of the same name in its data. A
  // document without them adds none.
  if (stored.created_at) answer["createdAt"] = *stored.created_at;
  if (stored.updated_at) answer["updatedAt"] = *stored.updated_at;
  return answer;
}

// Adds up the weights of the filled facts. They total 100, 40 for the name, 20 for the provider
// and eight times 5 for details, so the result lies between 0 and 1. A name, a provider and an
// email give 65, which is 0.65. A new fact needs its weight taken from the others to keep that
// range.
double profile_completeness(const json& stored, bool ai_provider_configured) {
  // Data that is not an object is treated as an empty profile, because value() below throws on
  // other types. Such a profile can still score 0.2 for a configured provider.
  const json profile = stored.is_object() ? stored : json::object();
  const auto gaming = profile.value("gamingExperience", json::object());
  // What the first-run setup establishes (a name and a working AI provider) weighs 0.6: a
  // completed setup reads as complete, and the details add the rest.
  const struct {
    bool filled;
    // Whole numbers keep the sum exact, so a full profile gives exactly 1.0, which adding
    // fractions such as 0.05 would not ensure.
    int weight;  // hundredths
  } facts[] = {
      {filled_text(profile, "name"), 40},
      {ai_provider_configured, 20},
      {filled_text(profile, "currentRole"), 5},
      {filled_text(profile, "email"), 5},
      {filled_text(profile, "location"), 5},
      {filled_text(profile, "summary"), 5},
      {profile.contains("yearsExperience") && profile["yearsExperience"].is_number(), 5},
      {filled_list(profile, "technicalSkills") || filled_list(profile, "softSkills"), 5},
      {filled_text(profile, "website") || filled_text(profile, "linkedin") ||
           filled_text(profile, "github"),
       5},
      {gaming.is_object() &&
           (filled_list(gaming, "specializations") || filled_list(gaming, "gameEngines") ||
            filled_list(gaming, "shippedTitles") || gaming.contains("yearsInGaming")),
       5},
  };
  int share = 0;
  // A fact made of alternatives counts once: website, linkedin and github together add 5, the same
  // as one of them. yearsInGaming counts by its presence, so 0 years is a filled answer.
  for (const auto& fact : facts) share += fact.filled ? fact.weight : 0;
  return share / 100.0;
}

}  // namespace korvane::server
