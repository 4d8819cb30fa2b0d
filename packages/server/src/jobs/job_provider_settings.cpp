#include "jobs/job_provider_settings.hpp"

#include <algorithm>
#include <cmath>

#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "scrapers/gaming_portals.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t max_entries = 500;

int clamped(const json& object, const char* key, int fallback, int min, int max) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return fallback;
  const double number = found->get<double>();
  if (!std::isfinite(number)) return fallback;
  return static_cast<int>(
      std::clamp(std::round(number), static_cast<double>(min), static_cast<double>(max)));
}

std::string text_or(const json& object, const char* key, std::string fallback) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return fallback;
  auto text = trim(found->get<std::string>());
  return text.empty() ? fallback : text;
}

bool enabled(const json& item) {
  const auto found = item.find("enabled");
  return found != item.end() && found->is_boolean() && found->get<bool>();
}

const json& list_at(const json& object, const char* key) {
  static const json empty = json::array();
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

bool is_http_url(std::string_view text) {
  const auto lowered = to_lower(text);
  const std::size_t start = lowered.starts_with("https://")  ? 8
                            : lowered.starts_with("http://") ? 7
                                                             : 0;
  return start > 0 && text.size() > start && text.find_first_of(" \t\r\n") == std::string::npos &&
         text[start] != '/';
}

// Runs `check` on each item of an optional list at `key`.
template <typename Check>
Result<std::optional<json>> checked_list(const JsonFields& fields, std::string_view key,
                                         Check check) {
  auto list = fields.list(key, max_entries);
  if (!list) return fail(list.error());
  if (*list == nullptr) return std::nullopt;
  json out = json::array();
  for (std::size_t i = 0; i < (*list)->size(); ++i) {
    const auto& item = (**list)[i];
    const auto path = fields.path(key) + "." + std::to_string(i);
    if (!item.is_object()) return fail(Status::invalid(path + " must be an object"));
    auto checked = check(JsonFields(item, path));
    if (!checked) return fail(checked.error());
    out.push_back(std::move(*checked));
  }
  return out;
}

// Copies required texts (1-120 characters, trimmed) and the optional enabled flag.
Result<json> named_entry(const JsonFields& fields, std::span<const std::string_view> keys,
                         std::initializer_list<std::string_view> texts) {
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : texts) {
    auto text = fields.required_text(key, 120);
    if (!text) return fail(text.error());
    out[std::string(key)] = *text;
  }
  auto flag = fields.boolean("enabled");
  if (!flag) return fail(flag.error());
  out["enabled"] = flag->value_or(false);
  return out;
}

Result<json> greenhouse_entry(const JsonFields& fields) {
  static constexpr std::array<std::string_view, 3> keys{"board", "company", "enabled"};
  return named_entry(fields, keys, {"board", "company"});
}

Result<json> lever_entry(const JsonFields& fields) {
  static constexpr std::array<std::string_view, 3> keys{"slug", "company", "enabled"};
  return named_entry(fields, keys, {"slug", "company"});
}

Result<json> board_entry(const JsonFields& fields) {
  static constexpr std::array<std::string_view, 5> keys{"name", "token", "type", "enabled",
                                                        "priority"};
  auto out = named_entry(fields, keys, {"name", "token"});
  if (!out) return out;
  auto type = fields.one_of("type", board_types);
  if (!type) return fail(type.error());
  if (!*type) return fail(Status::invalid(fields.path("type") + " is required"));
  (*out)["type"] = **type;
  auto priority = fields.integer("priority", 0, 1000);
  if (!priority) return fail(priority.error());
  (*out)["priority"] = priority->value_or(0);
  return out;
}

Result<json> portal_entry(const JsonFields& fields) {
  static constexpr std::array<std::string_view, 5> keys{"id", "name", "source", "fallbackUrl",
                                                        "enabled"};
  auto out = named_entry(fields, keys, {"name", "source"});
  if (!out) return out;
  auto id = fields.one_of("id", gaming_portal_ids);
  if (!id) return fail(id.error());
  if (!*id) return fail(Status::invalid(fields.path("id") + " is required"));
  (*out)["id"] = **id;
  auto url = fields.required_text("fallbackUrl", 500);
  if (!url) return fail(url.error());
  if (!is_http_url(*url)) {
    return fail(Status::invalid(fields.path("fallbackUrl") + " must be an http or https URL"));
  }
  (*out)["fallbackUrl"] = *url;
  return out;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& default_board_templates() {
  static const std::map<std::string, std::string, std::less<>> templates{
      {"greenhouse", "https://boards-api.greenhouse.io/v1/boards/{token}/jobs?content=true"},
      {"lever", "https://api.lever.co/v0/postings/{token}?mode=json"},
      {"recruitee", "https://{token}.recruitee.com/api/offers"},
      {"workable", "https://apply.workable.com/api/v3/accounts/{token}/jobs"},
      {"ashby", "https://jobs.ashbyhq.com/api/non-user-graphql?organizationSlug={token}"},
      {"smartrecruiters", "https://api.smartrecruiters.com/v1/companies/{token}/postings"},
      {"teamtailor", "https://api.teamtailor.com/v1/jobs?filter[company]={token}"},
      {"workday", "https://{token}.myworkdayjobs.com/wday/cxs/{token}/jobs"},
  };
  return templates;
}

JobProviderSettings job_provider_settings(const json& stored_settings) {
  JobProviderSettings settings;
  settings.templates = default_board_templates();
  const json* providers = nullptr;
  if (const auto automation = stored_settings.find("automationSettings");
      automation != stored_settings.end() && automation->is_object()) {
    if (const auto found = automation->find("jobProviders");
        found != automation->end() && found->is_object()) {
      providers = &*found;
    }
  }
  if (providers == nullptr) return settings;
  const json& p = *providers;
  settings.timeout = std::chrono::milliseconds(clamped(p, "providerTimeoutMs", 5000, 100, 60000));
  settings.company_board_limit =
      static_cast<std::size_t>(clamped(p, "companyBoardResultLimit", 50, 1, 200));
  settings.unknown_location = text_or(p, "unknownLocationLabel", settings.unknown_location);
  settings.unknown_company = text_or(p, "unknownCompanyLabel", settings.unknown_company);
  settings.greenhouse_base = text_or(p, "greenhouseApiBaseUrl", settings.greenhouse_base);
  settings.greenhouse_max_pages = clamped(p, "greenhouseMaxPages", 5, 1, 20);
  settings.lever_base = text_or(p, "leverApiBaseUrl", settings.lever_base);
  settings.lever_max_pages = clamped(p, "leverMaxPages", 5, 1, 20);
  settings.archive_after_days = clamped(p, "staleJobArchiveDays", 30, 1, 3650);
  while (settings.greenhouse_base.ends_with('/')) settings.greenhouse_base.pop_back();
  while (settings.lever_base.ends_with('/')) settings.lever_base.pop_back();
  if (const auto templates = p.find("companyBoardApiTemplates");
      templates != p.end() && templates->is_object()) {
    for (auto type : board_types) {
      const std::string key(type);
      settings.templates[key] = text_or(*templates, key.c_str(), settings.templates[key]);
    }
  }
  for (const auto& item : list_at(p, "greenhouseBoards")) {
    if (!item.is_object() || !enabled(item)) continue;
    GreenhouseBoard board{text_or(item, "board", ""), text_or(item, "company", "")};
    if (!board.board.empty()) settings.greenhouse_boards.push_back(std::move(board));
  }
  for (const auto& item : list_at(p, "leverCompanies")) {
    if (!item.is_object() || !enabled(item)) continue;
    LeverCompany company{text_or(item, "slug", ""), text_or(item, "company", "")};
    if (!company.slug.empty()) settings.lever_companies.push_back(std::move(company));
  }
  for (const auto& item : list_at(p, "companyBoards")) {
    if (!item.is_object() || !enabled(item)) continue;
    CompanyBoard board{text_or(item, "name", ""), text_or(item, "token", ""),
                       text_or(item, "type", "greenhouse"), clamped(item, "priority", 0, 0, 1000)};
    if (board.token.empty() || std::ranges::find(board_types, board.type) == board_types.end()) {
      continue;
    }
    settings.company_boards.push_back(std::move(board));
  }
  std::ranges::stable_sort(settings.company_boards, std::ranges::greater{},
                           &CompanyBoard::priority);
  return settings;
}

Result<json> validate_job_providers(const json& value, const std::string& path) {
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 15> keys{
      "providerTimeoutMs",      "companyBoardResultLimit",
      "gamingBoardResultLimit", "unknownLocationLabel",
      "unknownCompanyLabel",    "greenhouseApiBaseUrl",
      "greenhouseMaxPages",     "greenhouseBoards",
      "leverApiBaseUrl",        "leverMaxPages",
      "leverCompanies",         "companyBoardApiTemplates",
      "companyBoards",          "gamingPortals",
      "staleJobArchiveDays"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  static const struct {
    const char* key;
    std::int64_t min;
    std::int64_t max;
  } numbers[] = {{"providerTimeoutMs", 100, 60000},
                 {"companyBoardResultLimit", 1, 200},
                 {"gamingBoardResultLimit", 1, 200},
                 {"greenhouseMaxPages", 1, 20},
                 {"leverMaxPages", 1, 20},
                 {"staleJobArchiveDays", 1, 3650}};
  for (const auto& number : numbers) {
    auto checked = fields.integer(number.key, number.min, number.max);
    if (!checked) return fail(checked.error());
    if (*checked) out[number.key] = **checked;
  }
  for (const char* key : {"unknownLocationLabel", "unknownCompanyLabel"}) {
    auto text = fields.text(key, 120);
    if (!text) return fail(text.error());
    if (*text) out[key] = trim(**text);
  }
  for (const char* key : {"greenhouseApiBaseUrl", "leverApiBaseUrl"}) {
    auto text = fields.text(key, 500);
    if (!text) return fail(text.error());
    if (!*text || trim(**text).empty()) continue;
    if (!is_http_url(trim(**text))) {
      return fail(Status::invalid(fields.path(key) + " must be an http or https URL"));
    }
    out[key] = trim(**text);
  }
  const auto take_list = [&](std::string_view key, auto check) -> Outcome {
    auto list = checked_list(fields, key, check);
    if (!list) return fail(list.error());
    if (*list) out[std::string(key)] = std::move(**list);
    return {};
  };
  if (auto done = take_list("greenhouseBoards", greenhouse_entry); !done) return fail(done.error());
  if (auto done = take_list("leverCompanies", lever_entry); !done) return fail(done.error());
  if (auto done = take_list("companyBoards", board_entry); !done) return fail(done.error());
  if (auto done = take_list("gamingPortals", portal_entry); !done) return fail(done.error());
  auto templates = fields.object("companyBoardApiTemplates");
  if (!templates) return fail(templates.error());
  if (*templates) {
    JsonFields template_fields(**templates, fields.path("companyBoardApiTemplates"));
    if (auto known = template_fields.only(board_types); !known) return fail(known.error());
    json checked = json::object();
    for (auto type : board_types) {
      auto text = template_fields.required_text(type, 200);
      if (!text) return fail(text.error());
      checked[std::string(type)] = *text;
    }
    out["companyBoardApiTemplates"] = std::move(checked);
  }
  return out;
}

}  // namespace korvane::server
