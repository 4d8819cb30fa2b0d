#include "routes/ai_schemas.hpp"

#include "docs/schema.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

json provider_id() {
  return schema::one_of(std::vector<std::string_view>(provider_ids.begin(), provider_ids.end()));
}

json chat_message_schema() {
  return schema::object({{"id", schema::text()},
                         {"role", schema::one_of({"user", "assistant"})},
                         {"content", schema::text()},
                         {"timestamp", schema::date_time()},
                         {"sessionId", schema::text()},
                         {"provider", schema::text()},
                         {"model", schema::text()}},
                        {"id", "role", "content", "timestamp", "sessionId"});
}

json chat_reply_schema() {
  return schema::object(
      {{"message", schema::text("The assistant's whole reply")},
       {"id", schema::text()},
       {"sessionId", schema::text("The conversation the exchange was stored in")},
       {"timestamp", schema::date_time()},
       {"provider", schema::text()},
       {"model", schema::text()}},
      {"message", "id", "sessionId", "timestamp", "provider", "model"});
}

json conversation_summary_schema() {
  return schema::object({{"id", schema::text()},
                         {"title", schema::text("The conversation's first message, shortened")},
                         {"createdAt", schema::date_time()},
                         {"updatedAt", schema::date_time()},
                         {"messageCount", schema::integer()}},
                        {"id", "title", "createdAt", "updatedAt", "messageCount"});
}

json conversation_schema() {
  return schema::object({{"id", schema::text()},
                         {"title", schema::text()},
                         {"createdAt", schema::date_time()},
                         {"updatedAt", schema::date_time()},
                         {"messages", schema::list(schema::ref("ChatMessage"))}},
                        {"id", "messages"});
}

json provider_models_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object(
      {{"providers",
        schema::list(schema::object(
            {{"id", provider_id()},
             {"available", schema::boolean("Whether the provider answered with models")},
             {"health", schema::one_of({"healthy", "degraded", "down", "unconfigured"})},
             {"models", schema::described(texts, "The live model list; empty when it did not answer")},
             {"hints", schema::described(texts, "The catalogue's model hints")},
             {"message", schema::text("What the check found")},
             {"selectedModel", schema::text()}},
            {"id", "available", "health", "models", "hints", "message"}))},
       {"checkedAt", schema::date_time()}},
      {"providers", "checkedAt"});
}

json usage_figures() {
  return schema::object({{"successfulRequests", schema::integer()},
                         {"failedRequests", schema::integer()},
                         {"promptTokens", schema::integer()},
                         {"completionTokens", schema::integer()},
                         {"averageLatencyMs", schema::integer("Of the successful calls")}});
}

json usage_group(std::initializer_list<schema::Member> keys) {
  json group = schema::object(keys);
  group["properties"].update(usage_figures()["properties"]);
  group["properties"]["requests"] = schema::integer();
  return group;
}

json usage_schema() {
  json report = schema::object(
      {{"totalMessages", schema::integer("Stored chat messages")},
       {"userMessages", schema::integer()},
       {"assistantMessages", schema::integer()},
       {"sessions", schema::integer("Stored conversations")},
       {"totalRequests", schema::integer("Provider calls of every AI feature")},
       {"byProvider", schema::list(usage_group({{"provider", schema::text()}}))},
       {"byModel", schema::list(usage_group({{"provider", schema::text()}, {"model", schema::text()}}))},
       {"byPurpose", schema::list(usage_group({{"purpose", schema::text()}}))}},
      {"totalMessages", "userMessages", "assistantMessages", "sessions", "totalRequests"});
  report["properties"].update(usage_figures()["properties"]);
  return report;
}

json speech_audio_schema() {
  return schema::object(
      {{"audioBase64", schema::text()},
       {"mimeType", schema::text()},
       {"bytes", schema::integer()},
       {"provider", schema::text()},
       {"model", schema::text()},
       {"voice", schema::text()},
       {"engine", schema::one_of({"server", "espeak-ng"}, "Which engine spoke")},
       {"fallbackReason", schema::text("Why the speech server was not used (espeak-ng only)")}},
      {"audioBase64", "mimeType", "bytes", "provider", "model", "voice", "engine"});
}

}  // namespace

void add_ai_schemas(Router& router) {
  router.add_schema("ChatMessage", chat_message_schema());
  router.add_schema("ChatReply", chat_reply_schema());
  router.add_schema("ChatConversationSummary", conversation_summary_schema());
  router.add_schema("ChatConversation", conversation_schema());
  router.add_schema("ProviderModels", provider_models_schema());
  router.add_schema("AiUsage", usage_schema());
  router.add_schema("SpeechAudio", speech_audio_schema());
}

}  // namespace korvane::server
