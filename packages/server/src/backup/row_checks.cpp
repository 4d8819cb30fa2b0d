/*
 * Finds the extra check for a table's rows by its name, for three tables that keep a JSON document
 * in `data`. The caller gets a function pointer, or null for other tables; calling it checks the
 * document and returns a copy of the row with `data` replaced by the checked form.
 */
#include "backup/row_checks.hpp"

#include <array>
#include <utility>

#include "automation/apply_policy.hpp"
#include "profile/profile_record.hpp"
#include "settings/stored_settings.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The singleton documents keep their record in `data`.
template <Result<json> (*check)(const json&)>
Result<json> data_column(const json& row) {
  // The row must be an object, or `value` throws. Without `data` the check is given null.
  auto checked = check(row.value("data", json()));
  if (!checked) return fail(Status::invalid("data: " + checked.error().message()));
  json out = row;
  out["data"] = std::move(*checked);
  return out;
}

Result<json> profile_document(const json& data) {
  if (!data.is_object()) return fail(Status::invalid("the profile must be an object"));
  auto patch = validate_profile_patch(data);
  if (!patch) return fail(patch.error());
  return merge_profile(json::object(), *patch);
}

constexpr std::array<std::pair<std::string_view, RowCheck>, 3> checks{{
    {"settings", data_column<validate_stored_settings>},
    {"user_profile", data_column<profile_document>},
    {"automation_apply_policy", data_column<validate_apply_policy>},
}};

}  // namespace

RowCheck row_check_for(std::string_view table) {
  for (const auto& [name, check] : checks) {
    if (name == table) return check;
  }
  return nullptr;
}

}  // namespace korvane::server
