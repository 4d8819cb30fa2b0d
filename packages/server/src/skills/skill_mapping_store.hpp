#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

inline constexpr std::array<std::string_view, 7> skill_categories{
    "leadership", "community",     "technical",         "creative",
    "analytical", "communication", "project_management"};

// XP a new mapping earns (the mapper's "added" toast names the same amount).
inline constexpr std::int64_t skill_mapped_xp = 15;

// Skill mappings: { id, gameExpression, transferableSkill, industryApplications, evidence:
// [{ id, title, description, type, url?, verificationStatus }], confidence (0-100), category,
// demandLevel, verified, aiGenerated, createdAt, updatedAt }.

// The shape (core/json_shape.hpp) of a mapping body.
const nlohmann::json& skill_mapping_shape();

// Checks a create (gameExpression and transferableSkill required) or update body; texts
// trimmed, evidence items given ids when they have none.
Result<nlohmann::json> checked_mapping_fields(const nlohmann::json& body, bool creating);

// The shape of one mapping as a model may propose it (no ids, evidence or flags).
const nlohmann::json& proposed_mapping_shape();

// Every mapping, newest first.
Result<nlohmann::json> list_skill_mappings(Connection& connection);

// Stores checked fields as a new mapping.
Result<nlohmann::json> create_skill_mapping(Connection& connection, const nlohmann::json& fields,
                                            const std::string& now);

// not_found when there is no such mapping.
Result<nlohmann::json> update_skill_mapping(Connection& connection, std::string_view id,
                                            const nlohmann::json& fields, const std::string& now);
Outcome delete_skill_mapping(Connection& connection, std::string_view id);

// Whether a mapping with the same game expression and transferable skill (ignoring case and
// surrounding space) exists already.
Result<bool> skill_mapping_exists(Connection& connection, std::string_view game_expression,
                                  std::string_view transferable_skill);

}  // namespace korvane::server
