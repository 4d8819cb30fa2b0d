#include "scrapers/extraction_rules.hpp"

#include <algorithm>
#include <array>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "jobs/html_text.hpp"
#include "scrapers/css_selector.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;
using server::fail;
using server::Result;
using server::Status;

constexpr std::array<std::string_view, 9> field_names{
    "title", "url", "company", "location", "postedDate", "description", "employmentType",
    "tags",  "remote"};

// {"css": …} or {"xpath": …}, relative to a listing or to the whole page.
Result<std::string> selector_of(const json& rule, const std::string& path, bool relative,
                                bool required) {
  if (!rule.is_object()) return fail(Status::invalid(path + " must be an object"));
  const auto css = rule.find("css");
  const auto xpath = rule.find("xpath");
  if (css != rule.end() && xpath != rule.end()) {
    return fail(Status::invalid(path + " takes css or xpath, not both"));
  }
  if (css != rule.end()) {
    if (!css->is_string()) return fail(Status::invalid(path + ".css must be text"));
    return css_to_xpath(css->get<std::string>(), relative);
  }
  if (xpath != rule.end()) {
    if (!xpath->is_string() || server::trim(xpath->get<std::string>()).empty()) {
      return fail(Status::invalid(path + ".xpath must be text"));
    }
    return server::trim(xpath->get<std::string>());
  }
  if (required) return fail(Status::invalid(path + " needs css or xpath"));
  return std::string();
}

Result<FieldRule> field_rule(const json& rule, const std::string& path, bool relative) {
  auto xpath = selector_of(rule, path, relative, false);
  if (!xpath) return fail(xpath.error());
  FieldRule field{*xpath, {}};
  if (auto attr = rule.find("attr"); attr != rule.end()) {
    if (!attr->is_string()) return fail(Status::invalid(path + ".attr must be text"));
    field.attribute = attr->get<std::string>();
  }
  if (field.xpath.empty() && field.attribute.empty()) {
    return fail(Status::invalid(path + " needs css, xpath or attr"));
  }
  return field;
}

int bounded(const json& document, const char* key, int fallback, int min, int max) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_number_integer()) return fallback;
  return std::clamp(found->get<int>(), min, max);
}

std::vector<std::string> values(const Document& page, xmlNodePtr context, const FieldRule& rule) {
  std::vector<std::string> out;
  std::vector<xmlNodePtr> nodes{context};
  if (!rule.xpath.empty()) {
    auto selected = page.select(rule.xpath, context);
    if (!selected) return out;
    nodes = std::move(*selected);
  }
  for (auto* node : nodes) {
    auto value = rule.attribute.empty() ? node_text(node) : attribute(node, rule.attribute.c_str());
    if (!value.empty()) out.push_back(std::move(value));
  }
  return out;
}

std::string first_value(const Document& page, xmlNodePtr context, const FieldRule& rule) {
  auto all = values(page, context, rule);
  return all.empty() ? "" : all.front();
}

}  // namespace

Result<ExtractionRules> parse_extraction_rules(const json& document) {
  if (!document.is_object()) return fail(Status::invalid("The rules must be a JSON object"));
  ExtractionRules rules;
  const auto text = [&](const char* key) {
    const auto found = document.find(key);
    return found != document.end() && found->is_string() ? server::trim(found->get<std::string>())
                                                         : std::string();
  };
  rules.list_url = text("listUrl");
  rules.feed_url = text("feedUrl");
  rules.browser = text("render") == "browser";
  rules.wait_for = text("waitFor");
  if (!rules.wait_for.empty()) {
    if (auto checked = css_to_xpath(rules.wait_for, false); !checked) return fail(checked.error());
  }
  if (auto items = document.find("items"); items != document.end()) {
    auto xpath = selector_of(*items, "items", false, true);
    if (!xpath) return fail(xpath.error());
    rules.items = *xpath;
  }
  if (auto fields = document.find("fields"); fields != document.end()) {
    if (!fields->is_object()) return fail(Status::invalid("fields must be an object"));
    for (const auto& [name, rule] : fields->items()) {
      if (std::ranges::find(field_names, name) == field_names.end()) {
        return fail(Status::invalid("fields." + name + " is not a listing field"));
      }
      auto field = field_rule(rule, "fields." + name, true);
      if (!field) return fail(field.error());
      rules.fields[name] = std::move(*field);
    }
  }
  if (rules.items && !rules.fields.contains("title")) {
    return fail(Status::invalid("fields.title is required with items"));
  }
  if (auto next = document.find("nextPage"); next != document.end()) {
    auto field = field_rule(*next, "nextPage", false);
    if (!field) return fail(field.error());
    if (field->attribute.empty()) field->attribute = "href";
    rules.next_page = std::move(*field);
  }
  rules.max_pages = bounded(document, "maxPages", 3, 1, 20);
  if (auto follow = document.find("followDetails"); follow != document.end() && follow->is_boolean()) {
    rules.follow_details = follow->get<bool>();
  }
  rules.max_details = bounded(document, "maxDetails", 20, 0, 200);
  rules.delay = std::chrono::milliseconds(bounded(document, "delayMs", 1500, 0, 60000));
  return rules;
}

std::vector<Listing> extract_listings(const Document& page, const ExtractionRules& rules) {
  std::vector<Listing> listings;
  if (!rules.items) return listings;
  auto items = page.select(*rules.items);
  if (!items) return listings;
  for (auto* item : *items) {
    Listing listing;
    const auto field = [&](const char* name) -> std::string {
      const auto found = rules.fields.find(name);
      return found == rules.fields.end() ? "" : first_value(page, item, found->second);
    };
    listing.title = field("title");
    if (listing.title.empty()) continue;
    listing.url = page.absolute(field("url"));
    listing.company = field("company");
    listing.location = field("location");
    listing.description = server::html_to_text(field("description"));
    listing.employment_type = field("employmentType");
    if (auto date = field("postedDate"); !date.empty()) {
      if (auto parsed = server::parse_timestamp(date)) listing.posted_date = server::iso8601(*parsed);
    }
    if (auto remote = server::to_lower(field("remote")); !remote.empty()) {
      listing.remote = remote.find("remote") != std::string::npos || remote == "true" || remote == "yes";
    }
    if (const auto tags = rules.fields.find("tags"); tags != rules.fields.end()) {
      listing.tags = values(page, item, tags->second);
    }
    listings.push_back(std::move(listing));
  }
  return listings;
}

std::string next_page_url(const Document& page, const ExtractionRules& rules) {
  if (!rules.next_page) return "";
  return page.absolute(first_value(page, page.root(), *rules.next_page));
}

}  // namespace korvane::runner
