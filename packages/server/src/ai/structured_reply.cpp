#include "ai/structured_reply.hpp"

#include "ai/ai_service.hpp"
#include "ai/json_reply.hpp"
#include "core/json_shape.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The model's broken reply is sent back with the repair request; a runaway reply is cut.
constexpr std::size_t echoed_reply_chars = 6000;

void ask_for_shape(ChatRequest& request, const json& shape) {
  const std::string format =
      "Answer with one JSON object and nothing else: no prose, no code fence. It must match "
      "this JSON Schema:\n" +
      shape.dump();
  for (auto& message : request.messages) {
    if (message.role == "system") {
      message.content += "\n\n" + format;
      return;
    }
  }
  request.messages.insert(request.messages.begin(), ChatMessage{"system", format});
}

Status with_set_up_hint(const Status& status, std::string_view purpose) {
  if (status.code() != Status::Code::unavailable) return status;
  std::string message = status.message();
  if (!message.empty() && message.back() != '.') message += '.';
  return Status::unavailable(message + " Set up the provider for " +
                             std::string(purpose_label(purpose)) +
                             " under Settings → AI providers, then try again.");
}

std::optional<std::string> reply_problem(const std::optional<json>& object, const json& shape,
                                         const ReplyCheck& check) {
  if (!object) return "the reply held no JSON object";
  if (auto problem = shape_problem(shape, *object)) return problem;
  if (check) return check(*object);
  return std::nullopt;
}

}  // namespace

std::string_view purpose_label(std::string_view purpose) {
  if (purpose == "chat") return "Chat";
  if (purpose == "interviewQuestions") return "Interview Questions";
  if (purpose == "interviewFeedback") return "Interview Feedback";
  if (purpose == "resume") return "Resume";
  if (purpose == "coverLetter") return "Cover Letter";
  if (purpose == "emailResponse") return "Email Response";
  if (purpose == "jobMatch") return "Job Match";
  if (purpose == "scrapeEnrichment") return "Scrape Enrichment";
  if (purpose == "automationFieldMapping") return "Automation Mapping";
  return purpose;
}

Result<StructuredReply> complete_structured(AiService& ai, std::string_view purpose,
                                            ChatRequest request, const json& shape,
                                            const ReplyCheck& check) {
  ask_for_shape(request, shape);
  std::string last_problem;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    auto reply = ai.complete(purpose, request);
    if (!reply) return fail(with_set_up_hint(reply.error(), purpose));
    const auto object = json_object_in_reply(reply->text);
    const auto problem = reply_problem(object, shape, check);
    if (!problem) return StructuredReply{*object, std::move(*reply), attempt};
    last_problem = *problem;
    request.messages.push_back({"assistant", truncate_utf8(reply->text, echoed_reply_chars)});
    request.messages.push_back(
        {"user", "That answer cannot be used: " + last_problem +
                     ". Answer again with only the corrected JSON object, matching the schema. "
                     "Use only the facts you were given; do not add any."});
  }
  return fail(Status::unavailable(
      "The AI provider for " + std::string(purpose_label(purpose)) +
      " answered twice without usable JSON (" + last_problem +
      "). Try again, or choose another model under Settings → AI providers."));
}

}  // namespace korvane::server
