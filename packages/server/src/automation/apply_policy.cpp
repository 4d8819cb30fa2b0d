#include "automation/apply_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t max_entries = 500;

// Letters and digits only, lower case, legal suffixes dropped.
std::string company_key(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (const unsigned char c : to_lower(name)) {
    if (std::isalnum(c) || c >= 0x80) {
      word.push_back(static_cast<char>(c));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  static constexpr std::array<std::string_view, 9> suffixes{
      "inc", "llc", "ltd", "limited", "gmbh", "sa", "ab", "corp", "co"};
  while (words.size() > 1 && std::ranges::find(suffixes, words.back()) != suffixes.end()) {
    words.pop_back();
  }
  std::string key;
  for (const auto& part : words) key += part;
  return key;
}

bool host_in_domain(std::string_view host, std::string_view domain) {
  return host == domain ||
         (host.size() > domain.size() && host.ends_with(domain) &&
          host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

Result<json> validate_apply_policy(const json& body) {
  if (!body.is_object()) return fail(Status::invalid("The body must be a JSON object"));
  JsonFields fields(body);
  static constexpr std::array<std::string_view, 4> keys{"submitApplications", "dailyCap",
                                                        "doNotApply", "updatedAt"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto submit = fields.boolean("submitApplications");
  if (!submit) return fail(submit.error());
  auto cap = fields.integer("dailyCap", 1, max_daily_cap);
  if (!cap) return fail(cap.error());
  auto companies = fields.text_list("doNotApply", max_entries, 200);
  if (!companies) return fail(companies.error());
  json stored{{"submitApplications", submit->value_or(false)},
              {"dailyCap", cap->value_or(ApplyPolicy{}.daily_cap)},
              {"doNotApply", json::array()}};
  std::vector<std::string> seen;
  for (const auto& entry : companies->value_or(std::vector<std::string>{})) {
    auto name = trim(entry);
    if (name.empty() || std::ranges::find(seen, to_lower(name)) != seen.end()) continue;
    seen.push_back(to_lower(name));
    stored["doNotApply"].push_back(std::move(name));
  }
  return stored;
}

ApplyPolicy apply_policy_from(const json& stored) {
  ApplyPolicy policy;
  if (!stored.is_object()) return policy;
  if (auto submit = stored.find("submitApplications");
      submit != stored.end() && submit->is_boolean()) {
    policy.submit_applications = submit->get<bool>();
  }
  if (auto cap = stored.find("dailyCap"); cap != stored.end() && cap->is_number_integer()) {
    policy.daily_cap = std::clamp(cap->get<int>(), 1, max_daily_cap);
  }
  if (auto list = stored.find("doNotApply"); list != stored.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (entry.is_string() && !trim(entry.get<std::string>()).empty()) {
        policy.do_not_apply.push_back(trim(entry.get<std::string>()));
      }
    }
  }
  return policy;
}

json apply_policy_answer(const ApplyPolicy& policy) {
  return {{"submitApplications", policy.submit_applications},
          {"dailyCap", policy.daily_cap},
          {"doNotApply", policy.do_not_apply}};
}

Result<ApplyPolicy> load_apply_policy(Connection& connection) {
  auto stored = load_document(connection, DocumentTable::automation_apply_policy);
  if (!stored) return fail(stored.error());
  return apply_policy_from(stored->data);
}

std::string blocking_entry(const ApplyPolicy& policy, std::string_view company,
                           std::string_view host) {
  const auto key = company_key(company);
  const auto lowered_host = to_lower(host);
  for (const auto& entry : policy.do_not_apply) {
    const auto lowered = to_lower(trim(entry));
    const bool domain = lowered.find('.') != std::string::npos &&
                        lowered.find(' ') == std::string::npos;
    if (domain) {
      auto bare = lowered.starts_with("www.") ? lowered.substr(4) : lowered;
      if (!lowered_host.empty() && host_in_domain(lowered_host, bare)) return entry;
    } else if (!key.empty() && company_key(entry) == key) {
      return entry;
    }
  }
  return "";
}

}  // namespace korvane::server
