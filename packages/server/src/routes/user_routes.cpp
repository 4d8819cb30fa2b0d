#include <chrono>

#include "gamification/activity.hpp"
#include "profile/profile_record.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {

void add_user_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  router.add({.method = Method::get,
              .pattern = "/api/user/profile",
              .doc = {.tag = "User",
                      .summary = "Read the user profile",
                      .operation_id = "getUserProfile",
                      .description = "The profile record; empty parts come as defaults."},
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
       .doc = {.tag = "User",
               .summary = "Update the user profile",
               .operation_id = "updateUserProfile",
               .description = "Partial update: members not sent stay as they are; null or "
                              "blank text removes a member.",
               .body_example = nlohmann::json{{"name", "Alex Rivera"},
                                              {"currentRole", "Gameplay Programmer"},
                                              {"technicalSkills", {"C++", "Unreal Engine"}}},
               .body_required = true},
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
