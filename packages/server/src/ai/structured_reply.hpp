#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ai/chat_types.hpp"
#include "core/status.hpp"

namespace korvane::server {

class AiService;

// Asking a model for JSON of a known shape, for any feature that stores or acts on what the
// model says:
//
//   static const auto shape = nlohmann::json::parse(R"({"type": "object",
//     "required": ["questions"], "properties": {"questions": {"type": "array",
//     "minItems": 1, "items": {"type": "string", "maxLength": 300}}}})");
//   auto reply = complete_structured(ai, "resume", request, shape);
//   if (!reply) return fail(reply.error());
//   use(reply->value);  // has the shape
//
// The shape (core/json_shape.hpp) is appended to the request's system prompt, so prompts
// describe the task and leave the format to this function. A reply without a JSON object, or
// one that breaks the shape (or the optional extra check), is answered once with the reason
// and the model asked again; a second bad reply fails. Nothing is ever made up in place of a
// usable reply.

// A further rule the shape cannot say ("every id must be one of the jobs shown"): the
// problem as a sentence, or nothing when the value is fine.
using ReplyCheck = std::function<std::optional<std::string>(const nlohmann::json& value)>;

struct StructuredReply {
  nlohmann::json value;  // the object the model answered, matching the shape
  ChatReply reply;       // provider, model and token counts of the accepted reply
  int attempts = 1;      // 2 when the repair request was needed
};

// Failures: unavailable when the purpose's provider is not configured or does not answer
// (the message names the provider and where to set it up: Settings → AI providers), or when
// the model answered out of shape twice (the message says what was wrong).
Result<StructuredReply> complete_structured(AiService& ai, std::string_view purpose,
                                            ChatRequest request, const nlohmann::json& shape,
                                            const ReplyCheck& check = {});

// How the settings name an AI purpose ("Cover Letter" for coverLetter).
std::string_view purpose_label(std::string_view purpose);

}  // namespace korvane::server
