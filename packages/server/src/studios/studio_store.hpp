#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "studios/studio_fields.hpp"

namespace korvane::server {

class Connection;
struct JobTaxonomy;

// Studio records matching the query, by name: { id, name, type, size, location, category?,
// remoteWork?, games, technologies, commonRoles, benefits, culture, …, openJobs, origin }.
Result<nlohmann::json> list_studios(Connection& connection, const StudioQuery& query);

// One studio record; nothing when the id is unknown.
Result<std::optional<nlohmann::json>> find_studio(Connection& connection, std::string_view id);

// Creates a studio from checked fields (validate_studio) under the id "studio-<name slug>";
// invalid when the name has no letter or digit, conflict when that studio exists.
Result<nlohmann::json> create_studio(Connection& connection, const nlohmann::json& fields,
                                     const std::string& now);

// Applies checked fields to a studio; not_found when there is none.
Result<nlohmann::json> update_studio(Connection& connection, std::string_view id,
                                     const nlohmann::json& fields, const std::string& now);

// Deletes a studio (its jobs stay, unlinked); not_found when there is none.
Outcome delete_studio(Connection& connection, std::string_view id);

// { totalStudios, byType, bySize, remoteWorkStudios, topTechnologies: [{ name, count }] }.
Result<nlohmann::json> studio_analytics(Connection& connection);

// Gives every job without a studio the studio of its company, creating the studios that do
// not exist yet from what their jobs tell (type from the studio rules, the most common
// location, remote when any job is, their technologies). Jobs under the unknown-company label
// stay unlinked, and the unknown-location label never becomes a studio's location. Returns how many
// studios were created.
Result<int> link_job_studios(Connection& connection, const JobTaxonomy& taxonomy,
                             const std::string& unknown_company,
                             const std::string& unknown_location, const std::string& now);

// The id a company's studio has.
std::string studio_id_for(std::string_view name);

}  // namespace korvane::server
