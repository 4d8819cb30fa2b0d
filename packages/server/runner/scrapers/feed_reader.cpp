/*
 * Turns a parsed RSS, RDF or Atom document into listings, and finds the feed links in an HTML
 * page. read_feed picks the format from the root element, passes each item or entry to its
 * converter and drops results without a title. Both converters look up the company first and call
 * split_title last, because it acts only when the company is still empty. Dates go through
 * iso_date, which falls back to rfc822_to_iso. The functions share no state, and the node pointers
 * they pass around belong to the Document, which has to outlive them.
 */
#include "scrapers/feed_reader.hpp"

#include <array>
#include <ctime>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "jobs/html_text.hpp"

namespace korvane::runner {
namespace {

// Names without their namespace: Atom's default namespace and RSS modules (dc:creator) alike.
std::string child(const Document& feed, xmlNodePtr item, std::string_view name) {
  return feed.first_text("./*[local-name()='" + std::string(name) + "']", item);
}

std::string iso_date(std::string_view text) {
  if (text.empty()) return "";
  // ISO text is tried first; whatever that parser rejects goes to the RFC 822 reader, which
  // returns empty for text it cannot read either.
  if (auto parsed = server::parse_timestamp(text)) return server::iso8601(*parsed);
  return rfc822_to_iso(text);
}

// "Studio: Role", "Role at Studio", "Role - Studio" when nothing else names the company.
void split_title(Listing& listing) {
  if (!listing.company.empty()) return;
  const auto& title = listing.title;
  // The last " at " wins and is tried before the colon: "Lead: Art at Ember" gives company "Ember"
  // and title "Lead: Art". Requiring a position above zero keeps text in front for the title.
  if (const auto at = title.rfind(" at "); at != std::string::npos && at > 0) {
    // title is a reference to listing.title, so the company has to be cut out before the title is
    // overwritten.
    listing.company = server::trim(title.substr(at + 4));
    listing.title = server::trim(title.substr(0, at));
  } else if (const auto colon = title.find(": "); colon != std::string::npos && colon > 0) {
    // Here the first ": " splits, so "Ember: Artist: Senior" gives company "Ember" and title
    // "Artist: Senior".
    listing.company = server::trim(title.substr(0, colon));
    listing.title = server::trim(title.substr(colon + 2));
  }
}

Listing rss_item(const Document& feed, xmlNodePtr item) {
  Listing listing;
  listing.title = child(feed, item, "title");
  listing.url = feed.absolute(child(feed, item, "link"));
  auto description = child(feed, item, "encoded");  // content:encoded
  // The encoded body wins; the description serves only when there is none.
  if (description.empty()) description = child(feed, item, "description");
  listing.description = server::html_to_text(description);
  listing.posted_date = iso_date(child(feed, item, "pubDate"));
  // iso_date also returns empty for a date it cannot read, so a malformed pubDate falls through to
  // date as well.
  if (listing.posted_date.empty()) listing.posted_date = iso_date(child(feed, item, "date"));
  listing.company = child(feed, item, "creator");
  if (listing.company.empty()) listing.company = child(feed, item, "author");
  listing.location = child(feed, item, "location");
  listing.external_id = child(feed, item, "guid");
  if (auto categories = feed.select("./*[local-name()='category']", item)) {
    for (auto* node : *categories) {
      if (auto tag = node_text(node); !tag.empty()) listing.tags.push_back(tag);
    }
  }
  split_title(listing);
  return listing;
}

Listing atom_entry(const Document& feed, xmlNodePtr entry) {
  Listing listing;
  listing.title = child(feed, entry, "title");
  if (auto links = feed.select("./*[local-name()='link']", entry)) {
    for (auto* link : *links) {
      const auto rel = attribute(link, "rel");
      // In Atom a link without rel counts as "alternate". The first such link is taken and the
      // search stops, so "edit" or "self" links never become the listing's URL.
      if (rel.empty() || rel == "alternate") {
        listing.url = feed.absolute(attribute(link, "href"));
        break;
      }
    }
  }
  auto content = child(feed, entry, "content");
  if (content.empty()) content = child(feed, entry, "summary");
  listing.description = server::html_to_text(content);
  listing.posted_date = iso_date(child(feed, entry, "published"));
  if (listing.posted_date.empty()) listing.posted_date = iso_date(child(feed, entry, "updated"));
  listing.company = feed.first_text("./*[local-name()='author']/*[local-name()='name']", entry);
  listing.external_id = child(feed, entry, "id");
  if (auto categories = feed.select("./*[local-name()='category']", entry)) {
    for (auto* node : *categories) {
      auto tag = attribute(node, "term");
      // Atom keeps the category in the term attribute; the element's text is a fallback.
      if (tag.empty()) tag = node_text(node);
      if (!tag.empty()) listing.tags.push_back(tag);
    }
  }
  split_title(listing);
  return listing;
}

}  // namespace

bool is_feed(const Document& document) {
  const auto name = node_name(document.root());
  // node_name drops the prefix and lowers the case, so an rdf:RDF root compares as "rdf".
  return name == "rss" || name == "feed" || name == "rdf";
}

std::vector<Listing> read_feed(const Document& feed) {
  std::vector<Listing> listings;
  const bool atom = node_name(feed.root()) == "feed";
  // Searching the whole document finds RSS items inside the channel as well as RSS 1.0 items,
  // which sit beside it.
  auto items = feed.select(atom ? "//*[local-name()='entry']" : "//*[local-name()='item']");
  if (!items) return listings;
  for (auto* item : *items) {
    auto listing = atom ? atom_entry(feed, item) : rss_item(feed, item);
    if (!listing.title.empty()) listings.push_back(std::move(listing));
  }
  return listings;
}

std::vector<std::string> announced_feeds(const Document& page) {
  std::vector<std::string> feeds;
  // XPath 1.0 has no lower-case function, so translate maps the letters of "alternate" one by one.
  // contains lets rel hold further words next to it.
  auto links = page.select(
      "//link[contains(translate(@rel, 'ALTERNATE', 'alternate'), 'alternate') and "
      "(contains(@type, 'rss') or contains(@type, 'atom'))]");
  if (!links) return feeds;
  for (auto* link : *links) {
    if (auto url = page.absolute(attribute(link, "href")); !url.empty()) feeds.push_back(url);
  }
  return feeds;
}

std::string rfc822_to_iso(std::string_view text) {
  std::string value = server::trim(text);
  // The weekday is optional and says nothing the date does not.
  if (const auto comma = value.find(','); comma != std::string::npos) {
    value = server::trim(value.substr(comma + 1));
  }
  // Zeroed fields matter: "10 Jun 2025 09:30" has no seconds, and they then count as 0.
  std::tm parts{};
  const char* rest = ::strptime(value.c_str(), "%d %b %Y %H:%M", &parts);
  if (!rest) return "";
  // Parsing stopped right after the minutes, so a colon here can only introduce seconds.
  if (*rest == ':') {
    rest = ::strptime(rest, ":%S", &parts);
    if (!rest) return "";
  }
  while (*rest == ' ') ++rest;
  long offset_minutes = 0;
  const std::string zone = rest;
  if (!zone.empty() && (zone[0] == '+' || zone[0] == '-') && zone.size() >= 5) {
    const long hhmm = std::strtol(zone.c_str() + 1, nullptr, 10);
    // The digits are hours and minutes, not a plain number: +0530 reads as 530 and becomes 5 * 60
    // + 30 = 330 minutes.
    offset_minutes = (hhmm / 100) * 60 + hhmm % 100;
    if (zone[0] == '-') offset_minutes = -offset_minutes;
  } else {
    // Offsets are minutes east of UTC, hence negative here. GMT or a missing zone matches no entry
    // and leaves the offset at zero.
    static constexpr std::array<std::pair<std::string_view, long>, 8> zones{
        {{"EST", -300}, {"EDT", -240}, {"CST", -360}, {"CDT", -300},
         {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}}};
    for (const auto& [name, minutes] : zones) {
      if (zone.starts_with(name)) offset_minutes = minutes;
    }
  }
  // timegm reads the fields as UTC whatever the server's own zone is. Subtracting the offset then
  // gives the real instant: 09:30 PDT is 09:30 plus 420 minutes, 16:30 UTC.
  const std::time_t utc = ::timegm(&parts) - offset_minutes * 60;
  return server::iso8601(std::chrono::system_clock::from_time_t(utc));
}

}  // namespace korvane::runner
