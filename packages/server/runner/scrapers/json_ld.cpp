/*
 * Reads job postings and a studio's profile from the JSON-LD scripts of a page. blocks parses the
 * scripts, walk visits the objects nested in them, and the two page-level functions keep those
 * whose type fits. Smaller readers flatten the shapes a schema.org value can take (string, number,
 * object, array) into text, where an empty string means absent. organization_in then fills
 * remaining gaps from the page's meta tags.
 */
#include "scrapers/json_ld.hpp"

#include <functional>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "jobs/html_text.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : std::string(separator)) + part;
  return out;
}

std::vector<json> blocks(const Document& page) {
  std::vector<json> found;
  auto scripts = page.select("//script[contains(translate(@type, 'LDJSON', 'ldjson'), 'ld+json')]");
  if (!scripts) return found;
  for (auto* script : *scripts) {
    // The raw content is read because node_text would also even out the spaces inside JSON
    // strings.
    xmlChar* content = xmlNodeGetContent(script);
    const std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    // The false turns exceptions off: bad JSON gives a discarded value, so one broken script does
    // not cost the page its other blocks.
    auto value = json::parse(text, nullptr, false);
    if (!value.is_discarded()) found.push_back(std::move(value));
  }
  return found;
}

bool has_type(const json& object, std::string_view type) {
  if (!object.is_object()) return false;
  const auto found = object.find("@type");
  if (found == object.end()) return false;
  // "@type" can be one string or a list of them. The comparison is exact, including case.
  if (found->is_string()) return *found == type;
  if (found->is_array()) {
    for (const auto& entry : *found) {
      if (entry == type) return true;
    }
  }
  return false;
}

// Calls `visit` on every object of a JSON-LD value: arrays, @graph and list items included.
void walk(const json& value, const std::function<void(const json&)>& visit, int depth = 0) {
  // Arrays count as levels too. A posting at @graph, ItemList, itemListElement, ListItem, item is
  // already at depth 5. The limit bounds the recursion on deeply nested input.
  if (depth > 12) return;
  if (value.is_array()) {
    for (const auto& item : value) walk(item, visit, depth + 1);
    return;
  }
  if (!value.is_object()) return;
  // The outer object is visited before what it contains. Only the keys below are followed, so an
  // employer inside a posting's hiringOrganization is never visited on its own.
  visit(value);
  for (const char* key : {"@graph", "itemListElement", "item", "mainEntity"}) {
    if (auto found = value.find(key); found != value.end()) walk(*found, visit, depth + 1);
  }
}

std::string text_of(const json& value) {
  if (value.is_string()) return server::trim(value.get<std::string>());
  if (value.is_number()) return value.dump();
  if (value.is_object()) {
    // The order decides: a Country gives its name, an identifier without a name gives its value,
    // and an ImageObject with only a url gives that.
    for (const char* key : {"name", "@value", "value", "url"}) {
      if (auto found = value.find(key); found != value.end() && found->is_string()) {
        return server::trim(found->get<std::string>());
      }
    }
  }
  // Only the first entry of an array counts; callers that need all of them loop themselves.
  if (value.is_array() && !value.empty()) return text_of(value.front());
  return "";
}

std::string member_text(const json& object, const char* key) {
  // find on a value that is not an object returns end(), so an unexpected shape reads as absent.
  const auto found = object.find(key);
  return found == object.end() ? "" : text_of(*found);
}

std::string address_text(const json& address) {
  if (address.is_string()) return server::trim(address.get<std::string>());
  if (!address.is_object()) return "";
  std::vector<std::string> parts;
  // Missing parts leave no stray comma: locality "Montreal" and country "CA" give "Montreal, CA".
  // member_text also accepts a country given as an object with a name.
  for (const char* key : {"addressLocality", "addressRegion", "addressCountry"}) {
    if (auto part = member_text(address, key); !part.empty()) parts.push_back(part);
  }
  return join(parts, ", ");
}

std::string location_of(const json& posting) {
  const auto found = posting.find("jobLocation");
  if (found == posting.end()) return "";
  const json& places = *found;
  std::vector<std::string> names;
  const auto one = [&](const json& place) {
    // value() throws on anything but an object, so other shapes are skipped first.
    if (!place.is_object()) return;
    auto text = address_text(place.value("address", json()));
    // A place without a usable address still counts by its name.
    if (text.empty()) text = member_text(place, "name");
    if (!text.empty()) names.push_back(text);
  };
  if (places.is_array()) {
    for (const auto& place : places) one(place);
  } else {
    one(places);
  }
  return join(names, " / ");
}

std::string date_of(const json& value) {
  const auto text = text_of(value);
  // A bare date becomes midnight UTC: "2025-05-20" gives "2025-05-20T00:00:00.000Z".
  if (auto parsed = server::parse_timestamp(text)) return server::iso8601(*parsed);
  return "";
}

// Gives an object with min and max and, where known, currency and frequency, or null when no
// figure could be read.
json salary_of(const json& posting) {
  const auto found = posting.find("baseSalary");
  if (found == posting.end() || !found->is_object()) return nullptr;
  const auto& salary = *found;
  json out = json::object();
  if (auto currency = member_text(salary, "currency"); !currency.empty()) out["currency"] = currency;
  const json value = salary.value("value", json());
  const auto number = [](const json& v) -> std::optional<double> {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
      try {
        // Sites also write figures as strings, so "120000" has to work. stod throws on text that
        // does not start with a number, and the catch turns that into no figure.
        return std::stod(v.get<std::string>());
      } catch (...) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  };
  if (value.is_object()) {
    if (auto min = number(value.value("minValue", json()))) out["min"] = *min;
    if (auto max = number(value.value("maxValue", json()))) out["max"] = *max;
    // An exact amount sets both ends and overrides a range read just above.
    if (auto exact = number(value.value("value", json()))) {
      out["min"] = *exact;
      out["max"] = *exact;
    }
    if (auto unit = member_text(value, "unitText"); !unit.empty()) out["frequency"] = server::to_lower(unit);
  } else if (auto exact = number(value)) {
    out["min"] = *exact;
    out["max"] = *exact;
  }
  // A currency alone is no salary, so without either figure the result is null.
  return out.contains("min") || out.contains("max") ? out : json(nullptr);
}

}  // namespace

// The posting must be a JSON object, since value() throws otherwise; walk passes only objects to
// its visitor.
Listing listing_from_job_posting(const json& posting, const Document& page) {
  Listing listing;
  listing.title = member_text(posting, "title");
  if (listing.title.empty()) listing.title = member_text(posting, "name");
  listing.description = server::html_to_text(member_text(posting, "description"));
  listing.posted_date = date_of(posting.value("datePosted", json()));
  listing.company = member_text(posting, "hiringOrganization");
  listing.location = location_of(posting);
  // For any other value, remote stays unset, which means unknown and not false.
  if (member_text(posting, "jobLocationType") == "TELECOMMUTE") {
    listing.remote = true;
    // A real job location is kept; otherwise the allowed region is used, so "EU" gives "Remote
    // (EU)".
    if (listing.location.empty()) {
      const auto where = member_text(posting, "applicantLocationRequirements");
      listing.location = where.empty() ? "Remote" : "Remote (" + where + ")";
    }
  }
  const auto employment = posting.value("employmentType", json());
  // Handled apart from text_of, which would keep only the first kind of a list.
  if (employment.is_array()) {
    std::vector<std::string> kinds;
    for (const auto& kind : employment) {
      if (kind.is_string()) kinds.push_back(kind.get<std::string>());
    }
    listing.employment_type = join(kinds, ", ");
  } else {
    listing.employment_type = text_of(employment);
  }
  listing.salary = salary_of(posting);
  listing.url = page.absolute(member_text(posting, "url"));
  if (listing.url.empty()) listing.url = page.url();
  listing.external_id = member_text(posting, "identifier");
  return listing;
}

std::vector<Listing> job_postings_in(const Document& page) {
  std::vector<Listing> listings;
  for (const auto& block : blocks(page)) {
    walk(block, [&](const json& object) {
      if (!has_type(object, "JobPosting")) return;
      auto listing = listing_from_job_posting(object, page);
      // A posting with neither title nor name is dropped. The same job in two blocks is listed
      // twice.
      if (!listing.title.empty()) listings.push_back(std::move(listing));
    });
  }
  return listings;
}

json organization_in(const Document& page) {
  json found;
  for (const auto& block : blocks(page)) {
    walk(block, [&](const json& object) {
      // walk cannot be stopped early, so the null check is what keeps the first match.
      if (found.is_null() && (has_type(object, "Organization") || has_type(object, "Corporation") ||
                              has_type(object, "LocalBusiness"))) {
        // This has to be a copy: the parsed blocks are gone once the loop ends.
        found = object;
      }
    });
  }
  json out = json::object();
  // Leaving empty values out is what lets the contains checks further down see a gap.
  const auto put = [&](const char* key, std::string value) {
    if (!value.empty()) out[key] = std::move(value);
  };
  if (!found.is_null()) {
    put("name", member_text(found, "name"));
    put("description", server::html_to_text(member_text(found, "description")));
    put("location", address_text(found.value("address", json())));
    put("logo", page.absolute(member_text(found, "logo")));
    put("website", page.absolute(member_text(found, "url")));
    put("founded", member_text(found, "foundingDate"));
    const auto employees = found.value("numberOfEmployees", json());
    if (employees.is_object()) {
      const auto min = employees.value("minValue", json());
      const auto max = employees.value("maxValue", json());
      // Both bounds are needed for a range: 50 and 199 give "50-199". Any other object goes
      // through text_of.
      if (min.is_number() && max.is_number()) {
        put("size", min.dump() + "-" + max.dump());
      } else {
        put("size", text_of(employees));
      }
    }
    json profiles = json::array();
    if (auto same = found.find("sameAs"); same != found.end()) {
      // sameAs may be a single link, which is wrapped in an array so that one loop handles both
      // forms.
      for (const auto& link : same->is_array() ? *same : json::array({*same})) {
        if (auto url = page.absolute(text_of(link)); !url.empty()) profiles.push_back(url);
      }
    }
    if (!profiles.empty()) out["profiles"] = profiles;
  }
  // From here on the meta tags supply only what the organization left out; on a page without one
  // they are the only source.
  if (!out.contains("description")) {
    auto description = page.first_text("//meta[@name='description']/@content");
    if (description.empty()) description = page.first_text("//meta[@property='og:description']/@content");
    put("description", description);
  }
  if (!out.contains("name")) put("name", page.first_text("//meta[@property='og:site_name']/@content"));
  if (!out.contains("logo")) put("logo", page.absolute(page.first_text("//meta[@property='og:image']/@content")));
  return out;
}

}  // namespace korvane::runner
