#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scrapers/html_document.hpp"
#include "scrapers/listing.hpp"

namespace korvane::runner {

// Whether the document is an RSS or Atom feed.
bool is_feed(const Document& document);

// The jobs of an RSS 2.0 or Atom feed: title, link, description or content (as text), date
// (RFC 822 or ISO-8601, given as ISO-8601), categories as tags; a "Company: Title" or
// "Title at Company" item title is split when the feed names no author.
std::vector<Listing> read_feed(const Document& feed);

// The feeds an HTML page announces (<link rel="alternate" type="application/rss+xml|atom+xml">),
// as absolute URLs.
std::vector<std::string> announced_feeds(const Document& page);

// An RFC 822 date ("Tue, 10 Jun 2025 09:30:00 GMT", "+0200", "EST") as ISO-8601; empty when
// it is not one.
std::string rfc822_to_iso(std::string_view text);

}  // namespace korvane::runner
