#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/http_client.hpp"

namespace korvane::server {

struct ProviderCheckRequest {
  std::string provider;
  std::string credential;  // the endpoint for `local`, the key or token otherwise
  std::optional<std::string> model;
};

struct ProviderCheckResult {
  bool valid = false;
  std::string provider;
  std::string code;  // healthy, unconfigured, unreachable, empty-model-list, invalid-model,
                     // timeout, error
  std::string message;
  std::vector<std::string> available_models;
  std::optional<std::string> selected_model;
  std::string endpoint;  // the model-list URL that was asked

  // The answer of POST /api/settings/test-api-key.
  nlohmann::json answer() const;
  // The entry stored under providerDiagnostics.
  nlohmann::json diagnostic(const std::string& checked_at) const;
};

// Asks the provider for its model list: the OpenAI-compatible /models of a local endpoint,
// or each cloud provider's own list with its credential. The credential never appears in
// the message. An unknown provider must be refused before calling this.
ProviderCheckResult check_provider(const ProviderCheckRequest& request, HttpFetcher& fetcher,
                                   std::chrono::milliseconds timeout);

// Model ids from a model-list answer: OpenAI style {data: [{id}]} or Gemini/Ollama style
// {models: [{name}]} ("models/" prefixes dropped), distinct and in order.
std::vector<std::string> parse_model_list(const nlohmann::json& answer);

}  // namespace korvane::server
