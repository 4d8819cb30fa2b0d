#include <chrono>

#include "gamification/activity.hpp"
#include "profile/profile_record.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

json profile_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object(
      {{"id", schema::text()},
       {"name", schema::text(0, 200)},
       {"email", schema::text(0, 320)},
       {"phone", schema::text()},
       {"location", schema::text()},
       {"website", schema::text()},
       {"linkedin", schema::text()},
       {"github", schema::text()},
       {"summary", schema::text()},
       {"currentRole", schema::text()},
       {"currentCompany", schema::text()},
       {"yearsExperience", schema::number()},
       {"technicalSkills", texts},
       {"softSkills", texts},
       {"gamingExperience",
        schema::object({{"yearsInGaming", schema::number()},
                        {"experienceLevel", schema::one_of({"entry", "junior", "mid", "senior",
                                                            "lead", "principal", "director"})},
                        {"specializations", texts},
                        {"gameEngines", texts},
                        {"platforms", texts},
                        {"genres", texts},
                        {"shippedTitles", schema::list(schema::any_object())}})},
       {"careerGoals",
        schema::object({{"desiredRoles", texts},
                        {"preferredCompanySize", texts},
                        {"preferredLocations", texts},
                        {"willingToRelocate", schema::boolean()},
                        {"remotePreference",
                         schema::one_of({"onsite", "hybrid", "remote", "flexible"})},
                        {"salaryRange", schema::object({{"min", schema::number()},
                                                        {"max", schema::number()},
                                                        {"currency", schema::text()}})}})},
       {"createdAt", schema::date_time()},
       {"updatedAt", schema::date_time()}},
      {"id", "name"});
}

}  // namespace

void add_user_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  router.add_schema("UserProfile", profile_schema());
  router.add({.method = Method::get,
              .pattern = "/api/user/profile",
              .doc = documented("User", "Read the user profile", "getUserProfile",
                                "The profile record; empty parts come as defaults.")
                         .answers(schema::ref("UserProfile")),
              .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
                return json_answer(
                    database.read([](Connection& connection) -> Result<nlohmann::json> {
                      auto stored = load_document(connection, DocumentTable::user_profile);
                      if (!stored) return fail(stored.error());
                      return profile_answer(*stored);
                    }));
              }});
  router.add(
      {.method = Method::put,
       .pattern = "/api/user/profile",
       .doc = documented("User", "Update the user profile", "updateUserProfile",
                         "Partial update: members not sent stay as they are; null or blank text "
                         "removes a member. Answers the stored profile.")
                  .accepts(schema::ref("UserProfile"),
                           {{"name", "Alex Rivera"},
                            {"currentRole", "Gameplay Programmer"},
                            {"technicalSkills", {"C++", "Unreal Engine"}}})
                  .answers(schema::ref("UserProfile")),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         auto patch = validate_profile_patch(*body);
         if (!patch) return fail(patch.error());
         return json_answer(database.write([&](Connection& connection) -> Result<nlohmann::json> {
           auto stored = load_document(connection, DocumentTable::user_profile);
           if (!stored) return fail(stored.error());
           auto saved = save_document(connection, DocumentTable::user_profile,
                                      merge_profile(stored->data, *patch));
           if (!saved) return fail(saved.error());
           auto recorded = record_action(
               connection,
               {.action = actions::profile_updated, .category = action_category::profile},
               std::chrono::system_clock::now());
           if (!recorded) return fail(recorded.error());
           return profile_answer(*saved);
         }));
       }});
}

}  // namespace korvane::server
