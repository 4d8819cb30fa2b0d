#include <array>
#include <chrono>

#include "ai/ai_service.hpp"
#include "ai/automation_action.hpp"
#include "ai/chat_assistant.hpp"
#include "ai/model_catalog.hpp"
#include "ai/usage_report.hpp"
#include "config/server_config.hpp"
#include "core/json_fields.hpp"
#include "jobs/job_match.hpp"
#include "routes/ai_schemas.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc ai_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("AI", std::move(summary), std::move(operation_id), std::move(description));
}

}  // namespace

void add_ai_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  AiService& ai = app.ai;
  add_ai_schemas(router);
  router.add(
      {.method = Method::post,
       .pattern = "/api/ai/match-jobs",
       .doc = documented("AI", "Match jobs to a resume", "aiMatchJobs",
                         "Scores the best candidate jobs against the resume with the AI provider "
                         "routed for jobMatch and stores matchScore (0-100) with a breakdown "
                         "(skills, experience, location); recommendations then carry them. 503 "
                         "with the reason when the provider is not configured or cannot be "
                         "reached.")
                  .accepts(schema::object({{"resumeId", schema::text(1, 200)}}, {"resumeId"}),
                           {{"resumeId", "resume-1"}})
                  .answers(schema::object(
                      {{"resumeId", schema::text()},
                       {"provider", schema::text()},
                       {"model", schema::text()},
                       {"matched", schema::integer()},
                       {"matches",
                        schema::list(schema::object(
                            {{"jobId", schema::text()},
                             {"score", schema::integer(0, 100)},
                             {"breakdown", schema::object({{"skills", schema::number()},
                                                           {"experience", schema::number()},
                                                           {"location", schema::number()}})},
                             {"summary", schema::text()}},
                            {"jobId", "score"}))}},
                      {"resumeId", "matched", "matches"}))
                  .fails(404, "No resume has this id")
                  .fails(503, "The jobMatch provider is not configured or cannot be reached"),
       .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         JsonFields fields(*body);
         static constexpr std::array<std::string_view, 1> keys{"resumeId"};
         if (auto known = fields.only(keys); !known) return fail(known.error());
         auto resume_id = fields.required_text("resumeId", 200);
         if (!resume_id) return fail(resume_id.error());
         return json_answer(match_jobs(database, ai, *resume_id, std::chrono::system_clock::now()));
       },
       .slow = true});

  ChatAssistant assistant(database, app.settings, ai);
  router.add(
      {.method = Method::post,
       .pattern = "/api/ai/chat",
       .doc = ai_doc(
           "Chat with the assistant", "aiChat",
           "Sends one message to the provider routed for chat, with the conversation so far and "
           "what the user is looking at (`context`), and stores the exchange. A new or unusable "
           "sessionId starts a conversation; the answer names the one used. 400 for a blank "
           "message or one over 8000 characters; 503 with the reason when the provider fails "
           "(nothing is stored then).")
                  .accepts(schema::object(
                               {{"message", schema::text(1, max_chat_message_chars)},
                                {"sessionId", schema::text(0, 1000)},
                                {"context", schema::any_object("What the user is looking at: "
                                                               "source, domain, route, state, "
                                                               "entity")}},
                               {"message"}),
                           json{{"message", "How should I approach this role?"},
                                {"sessionId", "4b0d3c1e-8d7f-4a53-9a9b-0f1d2e3c4b5a"},
                                {"context",
                                 {{"source", "chat-page"},
                                  {"domain", "job_search"},
                                  {"route", {{"path", "/jobs/job-1"}}},
                                  {"entity", {{"type", "job"}, {"id", "job-1"}}}}}})
                  .answers(schema::ref("ChatReply"))
                  .fails(503, "The chat provider is not configured, cannot be reached or gave "
                              "no usable reply"),
       .handler = [assistant](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         auto turn = read_http_chat_turn(*body);
         if (!turn) return fail(turn.error());
         auto exchange = assistant.reply(*turn);
         if (!exchange) return fail(exchange.error());
         return json_response(chat_answer(*exchange));
       },
       .slow = true});
  router.add({.method = Method::get,
              .pattern = "/api/ai/chat/sessions",
              .doc = ai_doc("List conversations", "aiChatSessions",
                            "The stored conversations, most recently active first.")
                         .answers(schema::object(
                             {{"sessions", schema::list(schema::ref("ChatConversationSummary"))}},
                             {"sessions"})),
              .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
                auto sessions = database.read(list_conversations);
                if (!sessions) return fail(sessions.error());
                return json_response({{"sessions", std::move(*sessions)}});
              }});
  router.add(
      {.method = Method::get,
       .pattern = "/api/ai/chat/sessions/{id}",
       .doc = ai_doc("Read a conversation", "aiChatSession",
                     "One conversation with its messages in order; 404 when there is none.")
                  .answers(schema::ref("ChatConversation"))
                  .fails(404, "No conversation has this id"),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto conversation = database.read([&](Connection& connection) {
           return load_conversation(connection, context.param("id"));
         });
         if (!conversation) return fail(conversation.error());
         if (!*conversation) return fail(Status::not_found("Conversation not found"));
         return json_response(**conversation);
       }});

  const std::chrono::milliseconds check_timeout(app.config.provider_timeout_ms);
  router.add(
      {.method = Method::get,
       .pattern = "/api/ai/models",
       .doc = ai_doc("List AI models", "aiModels",
                     "Asks every provider for its live model list, all at once, with the "
                     "catalogue's hints beside it. A provider that does not answer is marked "
                     "down with the reason; one without a credential is unconfigured.")
                  .answers(schema::ref("ProviderModels")),
       .handler = [&settings = app.settings, &fetcher = app.fetcher,
                   check_timeout](const RequestContext&) {
         return json_answer(list_provider_models(settings, fetcher, check_timeout));
       },
       .slow = true});
  router.add({.method = Method::get,
              .pattern = "/api/ai/usage",
              .doc = ai_doc("Read AI usage", "aiUsage",
                            "Messages and conversations, and the provider calls with their "
                            "tokens and latency in total and by provider, model and purpose.")
                         .answers(schema::ref("AiUsage")),
              .handler = [&database](const RequestContext&) {
                return json_answer(database.read(usage_report));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/ai/automation-action",
       .doc = ai_doc("Start an action the assistant proposed", "aiAutomationAction",
                     "Starts the automated job application of a chat reply's job_apply marker. "
                     "The resume (and job or cover letter when named) must exist; 409 when a "
                     "job-apply safeguard refuses (do-not-apply list, daily cap, applied "
                     "before) or too many runs wait.")
                  .accepts(schema::closed(schema::object({{"action", schema::one_of({"job_apply"})},
                                                          {"jobUrl", schema::text(1, 2000)},
                                                          {"resumeId", schema::text(1, 200)},
                                                          {"coverLetterId", schema::text(0, 200)},
                                                          {"jobId", schema::text(0, 200)}},
                                                         {"action", "jobUrl", "resumeId"})),
                           json{{"action", "job_apply"},
                                {"jobUrl", "https://boards.example/jobs/123"},
                                {"resumeId", "resume-1"}})
                  .answers(schema::object({{"runId", schema::text()},
                                           {"status", schema::text()},
                                           {"run", schema::any_object("The automation run")}},
                                          {"runId", "status", "run"}))
                  .fails(404, "The resume, job or cover letter named does not exist")
                  .fails(409, "A job-apply safeguard refused, or too many automation runs wait"),
       .handler = [&database, &scheduler = app.scheduler](
                      const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         return json_answer(start_automation_action(database, scheduler, *body));
       }});
}

}  // namespace korvane::server
