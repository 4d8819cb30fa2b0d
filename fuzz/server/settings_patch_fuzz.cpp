// A settings body or a stored settings record from anywhere: the update rules, the reader
// and the backup check must agree with each other whatever the input.
#include <cstddef>
#include <cstdint>

#include "../property.hpp"
#include "core/json_text.hpp"
#include "settings/settings_patch.hpp"
#include "settings/stored_settings.hpp"

using namespace korvane::server;
using nlohmann::json;

namespace {

json without_nulls(const json& record) {
  json out = json::object();
  for (const auto& [key, value] : record.items()) {
    if (!value.is_null()) out[key] = value;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto body = parse_json(std::string_view(reinterpret_cast<const char*>(data), size), "body");
  if (!body || !body->is_object()) return 0;

  (void)validate_api_keys_update(*body);
  (void)validate_job_taxonomy(*body);
  if (auto patch = validate_settings_update(*body)) {
    // What the rules let through, they let through again unchanged.
    const auto stored = without_nulls(patch->record);
    auto again = validate_settings_update(stored);
    must(again.has_value(), "an accepted update is accepted again");
    must(without_nulls(again->record) == stored, "the update rules are idempotent");
  }

  // Whatever is stored, the reader keeps only what the backup check accepts as it is.
  const auto readable = readable_settings(*body);
  auto checked = validate_stored_settings(readable);
  must(checked.has_value(), "what the reader keeps passes the backup check");
  must(*checked == readable, "the reader's result is already normalised");
  if (auto strict = validate_stored_settings(*body)) {
    must(*strict == readable, "a record the backup check accepts reads the same");
  }
  return 0;
}
