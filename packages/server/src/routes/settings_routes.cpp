/*
 * Exposes the settings service over HTTP and leaves the checking and storing of members to it.
 * Reading sends the record's text as the service holds it, either through the main handler or
 * through the kept one. The other four routes differ in documentation and limits but share
 * with_body, which takes a JSON object from the request, calls one member function of the service
 * and wraps its result.
 */
#include "routes/routes.hpp"
#include "routes/settings_schemas.hpp"
#include "settings/settings_service.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Keeps the tag in one place, so the routes of this domain cannot end up in different groups of
// the API document.
RouteDoc settings_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Settings", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// A handler that passes the JSON object body to one settings operation.
Handler with_body(SettingsService& settings,
                  Result<json> (SettingsService::*operation)(const json&)) {
  // The returned lambda outlives this call. The service is captured by reference and must live as
  // long as the router, while the member pointer is a parameter of this function and has to be
  // copied.
  return [&settings, operation](const RequestContext& context) -> Result<HttpResponse> {
    // A body that object_body refuses ends the request here, so the operation does not run and
    // nothing is changed.
    auto body = context.object_body();
    if (!body) return fail(body.error());
    // The inner parentheses are required, since a call binds tighter than the .* operator. The
    // operation's own error passes through json_answer to the client.
    return json_answer((settings.*operation)(*body));
  };
}

// The text goes out unchanged, so it must already be the complete JSON of the record. It is copied
// because the record is shared with the service and not owned by this answer.
HttpResponse record_answer(const SettingsRecord& record) {
  HttpResponse response;
  response.body = record.text;
  return response;
}

}  // namespace

void add_settings_routes(Router& router, AppContext& app) {
  // The routes below refer to their schemas by name through schema::ref. Those names are plain
  // strings, so the compiler will not notice a misspelt or renamed one.
  add_settings_schemas(router);
  SettingsService& settings = app.settings;
  router.add(
      {.method = Method::get,
       .pattern = "/api/settings",
       .doc = settings_doc("Read the settings", "getSettings",
                           "The settings record. Credentials are never returned: has… "
                           "flags say which are stored.")
                  .answers(schema::ref("SettingsRecord")),
       .handler = [&settings](const RequestContext&) -> Result<HttpResponse> {
         auto record = settings.record();
         if (!record) return fail(record.error());
         // The first star opens the Result, the second follows the pointer to the record.
         return record_answer(**record);
       },
       .kept_answer = [&settings](const RequestContext&) -> std::optional<HttpResponse> {
         // Offers the record only if the service has one at hand. A failure and an empty pointer
         // both become nullopt, so this path reports no error itself; the pointer must be tested
         // before it is followed.
         auto record = settings.kept_record();
         if (!record || !*record) return std::nullopt;
         return record_answer(**record);
       }});
  // Nothing in this file compares what update returns with the schema promised here, so a change
  // to the record's shape has to be made in both places.
  router.add({.method = Method::put,
              .pattern = "/api/settings",
              .doc = settings_doc("Update the settings", "updateSettings",
                                  "Changes any part of the settings record; members not sent "
                                  "stay as they are, null removes one. Every part is checked; "
                                  "the first wrong field is named in the 400 answer.")
                         .accepts(schema::ref("SettingsUpdate"),
                                  {{"theme", "business"},
                                   {"language", "en-US"},
                                   {"notifications", {{"jobAlerts", false}}}})
                         .answers(schema::ref("SettingsRecord")),
              .handler = with_body(settings, &SettingsService::update)});
  // The example is published with the API document, so its key must remain a placeholder and never
  // become a working credential.
  router.add({.method = Method::put,
              .pattern = "/api/settings/api-keys",
              .doc = settings_doc("Store AI credentials", "updateApiKeys",
                                  "Stores the local model endpoint and name, provider keys and "
                                  "the SMTP password (sealed at rest). An empty credential "
                                  "removes the stored one.")
                         .accepts(schema::ref("ApiKeysUpdate"),
                                  {{"localModelEndpoint", "http://localhost:11434/v1"},
                                   {"localModelName", "llama3.2"},
                                   {"openaiApiKey", "paste-a-key"}})
                         .answers(schema::ref("SettingsRecord")),
              .handler = with_body(settings, &SettingsService::update_api_keys)});
  // The lists are replaced as a whole, so a request carries every entry and not just the changed
  // ones, and this route sets a body limit of its own: 4 * 1024 * 1024 is 4,194,304 bytes. A
  // keyword like the one in the example takes roughly 110 bytes, which leaves room for tens of
  // thousands. The example writes json::array() for synonyms because empty braces would not say
  // that an empty array is meant.
  router.add({.method = Method::put,
              .pattern = "/api/settings/job-taxonomy",
              .doc = settings_doc("Store the job taxonomy", "updateJobTaxonomy",
                                  "Replaces the keyword and studio classification lists.")
                         .accepts(schema::ref("JobTaxonomy"),
                                  json{{"keywords",
                                        {{{"id", "technology:0:unity"},
                                          {"category", "technology"},
                                          {"label", "Unity"},
                                          {"synonyms", json::array()},
                                          {"sortOrder", 0},
                                          {"enabled", true}}}},
                                       {"studioRules",
                                        {{{"id", "AAA:0:riot"},
                                          {"studioType", "AAA"},
                                          {"keyword", "riot"},
                                          {"sortOrder", 0},
                                          {"enabled", true}}}}})
                         .answers(schema::ref("SettingsRecord")),
              .handler = with_body(settings, &SettingsService::update_job_taxonomy),
              .body_limit = 4 * 1024 * 1024});
  // Marked slow because the operation waits for an outside provider to answer, and the only route
  // here that sets its own access. The key may have length 0 since a blank one has a meaning: for
  // a cloud provider it selects the stored key. Raising that minimum would break the test of a
  // stored key for clients that send a blank. In the answer only valid and provider are promised,
  // so clients must cope without jsonProbe or a model list.
  router.add({.method = Method::post,
              .pattern = "/api/settings/test-api-key",
              .access = Access::open_until_first_key,
              .doc = settings_doc("Test an AI provider", "testApiKey",
                                  "Asks the provider for its model list and records the outcome "
                                  "under providerDiagnostics. For local the key is the endpoint; "
                                  "a blank cloud key tests the stored one. When the provider answers, "
                                  "jsonProbe tells whether its chat model keeps to a JSON-only "
                                  "instruction, which structured features rely on.")
                         .accepts(schema::object({{"provider", schema::one_of({"local", "gemini",
                                                                               "claude", "openai",
                                                                               "huggingface"})},
                                                  {"key", schema::text(0, 4096)},
                                                  {"model", schema::text(0, 200)}},
                                                 {"provider"}),
                                  {{"provider", "local"},
                                   {"key", "http://localhost:11434/v1"},
                                   {"model", "llama3.2"}})
                         .answers(schema::object(
                             {{"valid", schema::boolean()},
                              {"provider", schema::text()},
                              {"diagnosticCode", schema::text()},
                              {"message", schema::text()},
                              {"availableModels", schema::list(schema::text())},
                              {"selectedModel", schema::text()},
                              {"jsonProbe",
                               schema::object(
                                   {{"outcome", schema::one_of({"passed", "wrapped", "failed",
                                                                "no-reply"})},
                                    {"passed", schema::boolean()},
                                    {"model", schema::text()},
                                    {"message", schema::text()}},
                                   {"outcome", "passed", "model", "message"})}},
                             {"valid", "provider"})),
              .handler = with_body(settings, &SettingsService::test_provider),
              .slow = true});
}

}  // namespace korvane::server
