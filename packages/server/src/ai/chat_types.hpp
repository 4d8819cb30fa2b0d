#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::server {

struct ChatMessage {
  std::string role;  // system, user or assistant
  std::string content;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;
  double temperature = 0.2;
  int max_tokens = 1024;
};

struct ChatReply {
  std::string text;
  std::string provider;
  std::string model;
  std::int64_t prompt_tokens = 0;
  std::int64_t completion_tokens = 0;
};

// Where one provider is reached and with which model.
struct ProviderAccess {
  std::string provider;    // local, openai, huggingface, claude, gemini
  std::string base_url;    // API root without a trailing slash
  std::string credential;  // API key or token; empty for a local endpoint without one
  std::string model;
};

}  // namespace korvane::server
