#pragma once

#include <chrono>
#include <string_view>

#include "ai/chat_types.hpp"
#include "core/http_client.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Database;
class SettingsService;

// The AI features' one door to the providers: picks the provider and model an AI purpose is
// routed to in the settings (aiRouting), talks to it and records the call in ai_usage.
class AiService {
 public:
  AiService(Database& database, SettingsService& settings, HttpFetcher& fetcher,
            std::chrono::milliseconds timeout)
      : database_(database), settings_(settings), fetcher_(fetcher), timeout_(timeout) {}

  // Where a purpose (chat, jobMatch…) goes. The model is the routing's, else for the local
  // provider the configured local model, else the preferred model when the provider is the
  // preferred one, else the model its last check found, else the provider's first model hint.
  // unavailable when a cloud provider has no key stored.
  Result<ProviderAccess> route(std::string_view purpose);

  // Completes a chat for a purpose; unavailable with a sentence naming the provider when it
  // is not configured, cannot be reached or gives no usable reply.
  Result<ChatReply> complete(std::string_view purpose, const ChatRequest& request);

 private:
  Database& database_;
  SettingsService& settings_;
  HttpFetcher& fetcher_;
  std::chrono::milliseconds timeout_;
};

}  // namespace korvane::server
