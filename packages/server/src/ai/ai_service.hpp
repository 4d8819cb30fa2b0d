#pragma once

#include <chrono>
#include <string_view>

#include "ai/chat_provider.hpp"
#include "ai/chat_types.hpp"
#include "core/http_client.hpp"
#include "core/http_stream.hpp"
#include "core/status.hpp"

namespace korvane::server {

class CancelSignal;
class Database;
class SettingsService;

// How long the providers may take. A local model may first have to load into memory, which
// on a laptop takes minutes, so its first token gets a far longer allowance than a cloud
// API's; once text flows, both must keep it flowing.
struct AiTimeouts {
  std::chrono::milliseconds reply{180'000};  // a whole reply that is not streamed
  StreamLimits local_stream{.connect = std::chrono::milliseconds(5'000),
                            .first_byte = std::chrono::milliseconds(180'000),
                            .idle = std::chrono::milliseconds(60'000),
                            .total = std::chrono::milliseconds(900'000)};
  StreamLimits cloud_stream{.connect = std::chrono::milliseconds(10'000),
                            .first_byte = std::chrono::milliseconds(45'000),
                            .idle = std::chrono::milliseconds(30'000),
                            .total = std::chrono::milliseconds(600'000)};
};

// The AI features' one door to the providers: picks the provider and model an AI purpose is
// routed to in the settings (aiRouting), talks to it and records the call in ai_usage.
class AiService {
 public:
  AiService(Database& database, SettingsService& settings, HttpFetcher& fetcher,
            AiTimeouts timeouts = {})
      : database_(database), settings_(settings), fetcher_(fetcher), timeouts_(timeouts) {}

  // Where a purpose (chat, jobMatch…) goes: its routing's provider, else the preferred
  // provider, else local. The model is the routing's, else for the local provider the
  // configured local model, else the preferred model when the provider is the preferred one,
  // else the model its last check found, else the provider's first model hint.
  // unavailable when a cloud provider has no key stored.
  Result<ProviderAccess> route(std::string_view purpose);

  // Completes a chat for a purpose; unavailable with a sentence naming the provider when it
  // is not configured, cannot be reached or gives no usable reply.
  Result<ChatReply> complete(std::string_view purpose, const ChatRequest& request);

  // The same, streamed: each piece of text goes to `on_text` as the provider sends it (see
  // stream_chat). A cancel ends the provider's request at once and fails with `conflict`.
  Result<ChatReply> stream(std::string_view purpose, const ChatRequest& request,
                           CancelSignal& cancel, const TextSink& on_text);

  const AiTimeouts& timeouts() const { return timeouts_; }

 private:
  void record_usage(std::string_view purpose, const ProviderAccess& access,
                    const Result<ChatReply>& reply, std::chrono::steady_clock::time_point started);

  Database& database_;
  SettingsService& settings_;
  HttpFetcher& fetcher_;
  AiTimeouts timeouts_;
};

}  // namespace korvane::server
