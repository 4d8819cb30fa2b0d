#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvane::server {

inline constexpr std::array<std::string_view, 5> provider_ids{"local", "gemini", "claude", "openai",
                                                              "huggingface"};

inline constexpr std::array<std::string_view, 9> ai_purposes{
    "chat",     "interviewQuestions", "interviewFeedback",
    "resume",   "coverLetter",        "emailResponse",
    "jobMatch", "scrapeEnrichment",   "automationFieldMapping"};

inline constexpr std::string_view default_local_endpoint = "http://localhost:11434/v1";

// A credential kept sealed in the secret store: the field that writes it and the flag that
// tells the client whether one is stored.
struct SecretField {
  std::string_view field;
  std::string_view flag;
  std::string_view provider;  // empty for non-provider secrets
};

inline constexpr std::array<SecretField, 5> secret_fields{{
    {"geminiApiKey", "hasGeminiKey", "gemini"},
    {"openaiApiKey", "hasOpenaiKey", "openai"},
    {"claudeApiKey", "hasClaudeKey", "claude"},
    {"huggingfaceToken", "hasHuggingfaceToken", "huggingface"},
    {"emailTransportPassword", "hasEmailTransportPassword", ""},
}};

inline std::optional<SecretField> secret_of_provider(std::string_view provider) {
  for (const auto& secret : secret_fields) {
    if (!secret.provider.empty() && secret.provider == provider) return secret;
  }
  return std::nullopt;
}

inline bool is_provider(std::string_view id) {
  for (auto provider : provider_ids) {
    if (provider == id) return true;
  }
  return false;
}

}  // namespace korvane::server
