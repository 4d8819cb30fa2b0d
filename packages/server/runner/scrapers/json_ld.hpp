#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "scrapers/html_document.hpp"
#include "scrapers/listing.hpp"

namespace korvane::runner {

// The schema.org JobPosting objects of a page's JSON-LD blocks (also inside @graph and
// ItemList), as listings; relative URLs made absolute, the page's URL for a posting that has
// none of its own.
std::vector<Listing> job_postings_in(const Document& page);

// One JobPosting object as a listing (its fields as schema.org names them).
Listing listing_from_job_posting(const nlohmann::json& posting, const Document& page);

// What a studio's home page says about the studio: its schema.org Organization (name,
// description, address, logo, size, founding date, profiles), else the page's description
// and Open Graph tags. Null members are left out.
nlohmann::json organization_in(const Document& page);

}  // namespace korvane::runner
