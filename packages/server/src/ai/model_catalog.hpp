#pragma once

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/http_client.hpp"
#include "core/status.hpp"

namespace korvane::server {

class SettingsService;

// GET /api/ai/models: { providers: [{ id, available, health, models, hints, selectedModel?,
// message, checkedAt }] } for every provider of the catalogue, each asked for its live model
// list with the stored credential (the local endpoint needs none), all at the same time.
// `health` is healthy, degraded (answers, but without the configured model or any model), down
// (no usable answer) or unconfigured (no credential stored); a provider that does not answer
// is marked down with the reason, never left out. Nothing is stored.
Result<nlohmann::json> list_provider_models(SettingsService& settings, HttpFetcher& fetcher,
                                            std::chrono::milliseconds timeout);

}  // namespace korvane::server
