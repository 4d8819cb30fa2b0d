#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

inline constexpr std::array<std::string_view, 4> portfolio_templates{"modern", "gaming",
                                                                     "minimal", "showcase"};

// The workspace's one portfolio: { id, metadata { author?, title?, description?, bio?, email?,
// website?, social? }, projects: [project records in their order], createdAt?, updatedAt? }.
// A project: { id, portfolioId, title, description, technologies, tags, platforms, engines,
// image?, liveUrl?, githubUrl?, role?, featured, sortOrder, createdAt, updatedAt }.

// The shapes (core/json_shape.hpp) of the body { metadata } of PUT /api/portfolio and of a
// project body.
const nlohmann::json& portfolio_metadata_shape();
const nlohmann::json& portfolio_project_shape();

// Checks { metadata } of PUT /api/portfolio; texts trimmed, blank ones removed.
Result<nlohmann::json> checked_portfolio_metadata(const nlohmann::json& body);
// Checks a project body for adding (title and description required) or updating.
Result<nlohmann::json> checked_project_fields(const nlohmann::json& body, bool creating);

// The portfolio; an empty one (no timestamps) before anything was stored.
Result<nlohmann::json> load_portfolio(Connection& connection);

// Replaces the metadata members sent (a blank one is removed); answers the portfolio.
Result<nlohmann::json> update_portfolio_metadata(Connection& connection,
                                                 const nlohmann::json& metadata,
                                                 const std::string& now);

// Adds a project at the end of the order; answers the project.
Result<nlohmann::json> add_portfolio_project(Connection& connection, const nlohmann::json& fields,
                                             const std::string& now);

// Applies checked fields to a project; not_found when there is none.
Result<nlohmann::json> update_portfolio_project(Connection& connection, std::string_view id,
                                                const nlohmann::json& fields,
                                                const std::string& now);

// not_found when there is no such project.
Outcome delete_portfolio_project(Connection& connection, std::string_view id);

// Puts the projects in the given order. The ids must name every project exactly once
// (invalid otherwise, naming the problem). Answers the portfolio.
Result<nlohmann::json> reorder_portfolio_projects(Connection& connection,
                                                  const std::vector<std::string>& ordered_ids,
                                                  const std::string& now);

}  // namespace korvane::server
