#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "ai/chat_types.hpp"
#include "core/http_client.hpp"

namespace korvane::server {

// Whether a model keeps to "answer with JSON only", which scores, interview questions and
// extraction rely on. Small local models often wrap the object in prose or a code fence, or
// answer in prose alone.
struct JsonProbeResult {
  // passed: the reply was the JSON object alone; wrapped: the object came with other text
  // (structured features can still read it); failed: no such object; no-reply: the model did
  // not answer.
  std::string outcome;
  std::string model;
  std::string message;

  bool passed() const { return outcome == "passed"; }
  nlohmann::json to_json() const;
};

// Asks the model one short question that must be answered with a given JSON object and nothing
// else, and grades the reply. A cold local model may have to load first, hence its longer wait.
JsonProbeResult probe_json_replies(const ProviderAccess& access, HttpFetcher& fetcher);

inline constexpr std::chrono::milliseconds local_probe_timeout{90'000};
inline constexpr std::chrono::milliseconds cloud_probe_timeout{30'000};

}  // namespace korvane::server
