/*
 * Builds JSON schemas for the settings record, its parts and the two request bodies that change
 * it, and registers them on the router under fixed names. Each builder in the unnamed namespace
 * returns a fresh json value and keeps no state, so add_settings_schemas can call them one after
 * another. Larger schemas point to smaller ones by name through schema::ref, and the registration
 * order puts a referenced name before the schemas that use it. The record and the update share
 * common_members, while secret_fields drives both the stored-or-not flags of the record and the
 * writable fields of the credentials body.
 */
#include "routes/settings_schemas.hpp"

#include "docs/schema.hpp"
#include "jobs/job_provider_settings.hpp"
#include "settings/brand_settings.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Gives each listed name its own copy of the same value schema. A name listed twice ends up as one
// property, since the second assignment replaces the first. The typography block uses it to turn
// four font names into four identical text properties.
json members_of(std::initializer_list<std::string_view> names, const json& value) {
  json properties = json::object();
  for (auto name : names) properties[std::string(name)] = value;
  return properties;
}

// Describes one complete theme: each token goes into both properties and required, so a theme that
// lacks a token does not match. A token added to one of the three token lists therefore becomes
// mandatory in light and dark themes alike.
json theme_schema() {
  json properties = json::object();
  json required = json::array();
  // The generic parameter lets one lambda take token lists of different types or lengths. It
  // writes to properties and required together, which keeps the two in step; adding to properties
  // directly would leave a token optional.
  const auto add = [&](auto names, const json& value) {
    for (auto name : names) {
      properties[std::string(name)] = value;
      required.push_back(name);
    }
  };
  // Lightness needs a percent sign and the alpha part is optional: "oklch(62% 0.19 250)" and
  // "oklch(62% 0.19 250 / .5)" match, while "oklch(0.62 0.19 250)" does not. Alpha may be written
  // as 50%, 0.5 or .5, but the other numbers need a digit before the dot.
  add(theme_colour_tokens,
      json{{"type", "string"},
           {"pattern", R"(^oklch\(\d+(\.\d+)?%\s+\d+(\.\d+)?\s+\d+(\.\d+)?(\s*/\s*(\d+(\.\d+)?%?|\.\d+))?\)$)"}});
  // A size is an unsigned number with its unit attached: "0.5rem" and "12px" match, while "0",
  // "-1px" and "1em" do not.
  add(theme_size_tokens, json{{"type", "string"}, {"pattern", R"(^\d+(\.\d+)?(rem|px)$)"}});
  // Switch tokens are the strings "0" and "1", so a JSON boolean or number does not match.
  add(theme_switch_tokens, schema::one_of({"0", "1"}));
  // Both values are moved out here, so a further call to add has to come before this statement.
  return schema::closed(
      {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}});
}

// Names no required members at the top level, so a brand may carry just some of them. The content
// block is stricter: once it is present it needs tagline, defaultTitle and defaultDescription,
// each at least one character long. Both themes refer to the same ThemeTokens schema, so neither
// can gain a token the other lacks.
json brand_schema() {
  const auto text = schema::text(0, 2000);
  return schema::closed(schema::object(
      {{"name", text},
       {"assistantName", text},
       {"apiName", text},
       {"logoPath", text},
       {"faviconPath", text},
       {"typography",
        schema::closed({{"type", "object"},
                        {"properties", members_of({"fontStylesheetUrl", "displayFontFamily",
                                                   "bodyFontFamily", "monoFontFamily"},
                                                  text)}})},
       {"lightTheme", schema::ref("ThemeTokens")},
       {"darkTheme", schema::ref("ThemeTokens")},
       {"content",
        schema::closed(schema::object(
            {{"tagline", schema::text(1, 200)},
             {"defaultTitle", schema::text(1, 200)},
             {"defaultDescription", schema::text(1, 2000)},
             {"contentOverrides",
              schema::map_of(schema::text(0, 2000),
                             "Catalog message key (dot-delimited) → text shown instead")}},
            {"tagline", "defaultTitle", "defaultDescription"}))}}));
}

// Covers the sources jobs are fetched from. The list board_types feeds three places here: the
// choices for a company board's type, the properties of companyBoardApiTemplates and that block's
// required list. A new board type thus also makes a templates object without an entry for it stop
// matching.
json job_providers_schema() {
  const auto label = schema::text(1, 120);
  const auto enabled = schema::boolean();
  // The choices are copied into a vector of views, a form schema::one_of takes besides a braced
  // list.
  std::vector<std::string_view> types(board_types.begin(), board_types.end());
  json templates = json::object();
  // The lower bound of 1 rules out an empty template, unlike the two API base URLs below, which
  // may be blank.
  for (auto type : board_types) templates[std::string(type)] = schema::text(1, 200);
  json template_required = json::array();
  for (auto type : board_types) template_required.push_back(type);
  // The settings object itself lists no required members, but each list entry does: a company
  // board needs name, token and type, while enabled and priority may be left out. The second
  // argument of schema::object holds those names, so a new mandatory member has to be added there
  // as well as to the properties.
  return schema::closed(schema::object(
      {{"providerTimeoutMs", schema::integer(100, 60000)},
       {"companyBoardResultLimit", schema::integer(1, 200)},
       {"gamingBoardResultLimit", schema::integer(1, 200)},
       {"unknownLocationLabel", schema::text(0, 120)},
       {"unknownCompanyLabel", schema::text(0, 120)},
       {"greenhouseApiBaseUrl", schema::text(0, 500)},
       {"greenhouseMaxPages", schema::integer(1, 20)},
       {"greenhouseBoards",
        schema::list(schema::closed(schema::object(
            {{"board", label}, {"company", label}, {"enabled", enabled}}, {"board", "company"})))},
       {"leverApiBaseUrl", schema::text(0, 500)},
       {"leverMaxPages", schema::integer(1, 20)},
       {"staleJobArchiveDays",
        schema::integer(1, 3650,
                        "Jobs no source has listed for this many days (default 30) leave the "
                        "job list; saved and applied jobs stay")},
       {"leverCompanies",
        schema::list(schema::closed(schema::object(
            {{"slug", label}, {"company", label}, {"enabled", enabled}}, {"slug", "company"})))},
       {"companyBoardApiTemplates",
        schema::closed({{"type", "object"},
                        {"properties", std::move(templates)},
                        {"required", std::move(template_required)},
                        {"description", "A URL per board type; {token} stands for the board"}})},
       {"companyBoards",
        schema::list(schema::closed(schema::object({{"name", label},
                                                    {"token", label},
                                                    {"type", schema::one_of(types)},
                                                    {"enabled", enabled},
                                                    {"priority", schema::integer(0, 1000)}},
                                                   {"name", "token", "type"})))},
       {"gamingPortals",
        schema::list(schema::closed(schema::object(
            {{"id", schema::one_of({"hitmarker", "grackle", "workwithindies", "remotegamejobs",
                                    "gamesjobsdirect", "pocketgamer"})},
             {"name", label},
             {"source", label},
             {"fallbackUrl", schema::text(1, 500, "An http or https URL")},
             {"enabled", enabled}},
            {"id", "name", "source", "fallbackUrl"})))}}));
}

// Units differ between neighbouring settings: defaultTimeout counts seconds from 1 to 120, whereas
// providerTimeoutMs in JobProviders counts milliseconds from 100 to 60000. Speech is accepted as
// an object without its members being spelled out here, and jobProviders is pulled in by
// reference.
json automation_schema() {
  return schema::closed(schema::object(
      {{"headless", schema::boolean()},
       {"defaultTimeout", schema::integer(1, 120, "Seconds")},
       {"screenshotRetention", schema::integer(1, 30, "Days")},
       {"maxConcurrentRuns", schema::integer(1, 5)},
       {"defaultBrowser", schema::one_of({"chrome", "chromium", "edge"})},
       {"enableSmartSelectors", schema::boolean()},
       {"autoSaveScreenshots", schema::boolean()},
       {"speech", schema::any_object("Speech input and output: locale, stt, tts")},
       {"jobProviders", schema::ref("JobProviders")}}));
}

// Both lists are required, so a taxonomy with just keywords or just studioRules does not match.
// Within an entry, enabled may be absent, as may a keyword's synonyms, but sortOrder has to be
// given as an integer from 0 to 1000000.
json taxonomy_schema() {
  const auto required_text = schema::text(1, 200);
  return schema::closed(schema::object(
      {{"keywords",
        schema::list(schema::closed(schema::object(
            {{"id", required_text},
             {"category", schema::one_of({"remote-location", "hybrid-location", "requirement",
                                          "technology", "genre", "platform", "role"})},
             {"label", required_text},
             {"synonyms", schema::list(required_text)},
             {"sortOrder", schema::integer(0, 1000000)},
             {"enabled", schema::boolean()}},
            {"id", "category", "label", "sortOrder"})))},
       {"studioRules",
        schema::list(schema::closed(schema::object(
            {{"id", required_text},
             {"studioType", schema::one_of({"AAA", "Indie", "Mobile", "VR/AR", "Platform",
                                            "Esports", "Unknown"})},
             {"keyword", required_text},
             {"sortOrder", schema::integer(0, 1000000)},
             {"enabled", schema::boolean()}},
            {"id", "studioType", "keyword", "sortOrder"})))}},
      {"keywords", "studioRules"}));
}

// No member is required and the text members accept an empty string, so a half-filled transport
// still matches. The port has to lie between 1 and 65535, which excludes 0. There is no password
// member in this schema.
json email_transport_schema() {
  return schema::closed(schema::object(
      {{"host", schema::text(0, 320)},
       {"port", schema::integer(1, 65535)},
       {"security", schema::one_of({"tls", "starttls", "plain"})},
       {"username", schema::text(0, 320)},
       {"fromEmail", schema::text(0, 320, "Blank or an e-mail address")},
       {"fromName", schema::text(0, 320)},
       {"authMethod", schema::one_of({"plain", "login"})},
       {"connectionTimeoutSeconds", schema::integer(1, 120)}}));
}

// Makes one property per entry of ai_purposes. No purpose is required, but one that is present has
// to name a provider from provider_ids; its model is optional and may be empty.
json routing_schema() {
  std::vector<std::string_view> providers(provider_ids.begin(), provider_ids.end());
  json properties = json::object();
  for (auto purpose : ai_purposes) {
    properties[std::string(purpose)] = schema::object(
        {{"provider", schema::one_of(providers)}, {"model", schema::text(0, 200)}}, {"provider"});
  }
  return schema::closed({{"type", "object"}, {"properties", std::move(properties)}});
}

// The members both the record and an update carry.
json common_members(bool update) {
  // The flag decides whether null is an acceptable value: record_schema passes false, and
  // SettingsUpdate passes true. A member added here appears in both schemas.
  std::vector<std::string_view> providers(provider_ids.begin(), provider_ids.end());
  // For theme, the record accepts "corporate" or "business", while the update also accepts null,
  // which there means removing the value.
  const auto maybe_null = [update](json value) {
    return update ? schema::nullable(std::move(value)) : value;
  };
  // localModelEndpoint, localModelName and preferredModel do not go through maybe_null and keep
  // one form in both schemas. A null for the first two is described by credentials_schema instead.
  return {
      {"localModelEndpoint",
       schema::text("An http(s) URL on this computer (localhost, 127.0.0.1 or ::1)")},
      {"localModelName", schema::text(0, 200)},
      {"preferredProvider", maybe_null(schema::one_of(providers))},
      {"preferredModel", schema::text(0, 200)},
      {"aiRouting", maybe_null(schema::ref("AiRouting"))},
      {"theme", maybe_null(schema::one_of({"corporate", "business"}))},
      {"language", maybe_null(schema::one_of({"en-US", "es-ES", "fr-FR", "ja-JP"}))},
      {"notifications",
       maybe_null(schema::object(
           {{"achievements", schema::boolean()},
            {"dailyChallenges", schema::boolean()},
            {"levelUp", schema::boolean()},
            {"jobAlerts", schema::boolean()}}))},
      {"brandSettings", maybe_null(schema::ref("BrandSettings"))},
      {"automationSettings", maybe_null(schema::ref("AutomationSettings"))},
      {"jobTaxonomy", maybe_null(schema::ref("JobTaxonomy"))},
      {"emailTransportSettings", maybe_null(schema::ref("EmailTransportSettings"))},
  };
}

// Starts from the shared members in their non-null form and adds what the server alone supplies:
// the id, the flags, the diagnostics and the timestamps.
json record_schema() {
  json properties = common_members(false);
  properties["id"] = schema::text();
  // Only the flag name of a secret is published, as a boolean. credentials_schema walks the same
  // list by its field names, so a new secret gains its flag and its input together.
  for (const auto& secret : secret_fields) {
    properties[std::string(secret.flag)] = schema::boolean("Whether one is stored");
  }
  // Added by hand because it reports on the local endpoint, which credentials_schema also lists
  // apart from secret_fields.
  properties["hasLocalKey"] = schema::boolean("Whether a local endpoint is stored");
  // A map with one test result per provider. No member of a result is marked required, so a result
  // may leave out details such as the model list.
  properties["providerDiagnostics"] = schema::map_of(
      schema::object({{"provider", schema::text()},
                      {"code", schema::one_of({"healthy", "unconfigured", "unreachable",
                                               "empty-model-list", "invalid-model", "timeout",
                                               "error"})},
                      {"checkedAt", schema::date_time()},
                      {"endpoint", schema::text()},
                      {"selectedModel", schema::text()},
                      {"message", schema::text()},
                      {"availableModels", schema::list(schema::text())}}),
      "The last connection test of each provider");
  properties["createdAt"] = schema::date_time();
  properties["updatedAt"] = schema::date_time();
  // Unlike the settings parts, the record is not passed through schema::closed. Its required
  // preferredProvider, aiRouting, theme and language were built without null, so an answer has to
  // hold real values for them.
  return {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", {"id", "preferredProvider", "aiRouting", "theme", "language"}},
          {"description", "Credentials are never answered: has… flags say which are stored."}};
}

// Describes the body that writes credentials. No member is required, so a single key can be sent
// by itself.
json credentials_schema() {
  // These two are cleared with null, whereas the secrets below are plain text and are cleared with
  // an empty string.
  json properties{{"localModelEndpoint", schema::nullable(schema::text())},
                  {"localModelName", schema::nullable(schema::text(0, 200))}};
  // The minimum length of 0 matters: raising it would reject the empty value that removes a stored
  // secret.
  for (const auto& secret : secret_fields) {
    properties[std::string(secret.field)] =
        schema::text(0, 4096, "Stored sealed; an empty value removes the stored one");
  }
  return schema::closed({{"type", "object"}, {"properties", std::move(properties)}});
}

}  // namespace

// The names given here are the ones schema::ref uses in the builders, so renaming one means
// changing its references too.
void add_settings_schemas(Router& router) {
  router.add_schema("ThemeTokens", theme_schema());
  router.add_schema("BrandSettings", brand_schema());
  router.add_schema("JobProviders", job_providers_schema());
  router.add_schema("AutomationSettings", automation_schema());
  router.add_schema("JobTaxonomy", taxonomy_schema());
  router.add_schema("EmailTransportSettings", email_transport_schema());
  router.add_schema("AiRouting", routing_schema());
  router.add_schema("SettingsRecord", record_schema());
  // Built in place from the nullable members. It has no required list, which is what allows an
  // update to send a single member.
  router.add_schema(
      "SettingsUpdate",
      {{"type", "object"},
       {"properties", common_members(true)},
       {"description",
        "Any part of the settings record: members not sent stay as they are, null removes one. "
        "Credentials go through PUT /api/settings/api-keys."}});
  router.add_schema("ApiKeysUpdate", credentials_schema());
}

}  // namespace korvane::server
