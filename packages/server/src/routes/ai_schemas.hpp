#pragma once

#include "http/router.hpp"

namespace korvane::server {

// The AI and speech answers as schemas of the API document: ChatReply, ChatConversation,
// ProviderModels, AiUsage, SpeechAudio…
void add_ai_schemas(Router& router);

}  // namespace korvane::server
