/*
 * Reads the stored user profile and copies its contact members into a new object under the names a
 * resume uses.
 */
#include "resumes/contact_details.hpp"

#include <utility>

#include "storage/singleton_document.hpp"

namespace korvane::server {

Result<nlohmann::json> profile_contact_details(Connection& connection) {
  auto stored = load_document(connection, DocumentTable::user_profile);
  if (!stored) return fail(stored.error());
  const auto& profile = stored->data;
  nlohmann::json person = nlohmann::json::object();
  for (const auto& [from, to] : {std::pair{"name", "name"}, std::pair{"email", "email"},
                                 std::pair{"phone", "phone"}, std::pair{"location", "location"},
                                 std::pair{"linkedin", "linkedIn"}, std::pair{"github", "github"},
                                 std::pair{"website", "portfolio"}}) {
    // The contains test must come first, because reading a missing key from a const json is
    // undefined. Members that are not text are left out.
    if (profile.contains(from) && profile[from].is_string()) person[to] = profile[from];
  }
  return person;
}

}  // namespace korvane::server
