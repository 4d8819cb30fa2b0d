#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// The user profile's contact details as a resume's personalInfo: name, email, phone,
// location, linkedIn, github, portfolio (the profile's website); only those it has.
Result<nlohmann::json> profile_contact_details(Connection& connection);

}  // namespace korvane::server
