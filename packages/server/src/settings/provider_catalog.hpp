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

// How messages name a provider.
inline std::string_view provider_label(std::string_view provider) {
  if (provider == "local") return "The local model endpoint";
  if (provider == "gemini") return "Google Gemini";
  if (provider == "claude") return "Anthropic Claude";
  if (provider == "openai") return "OpenAI";
  return "Hugging Face";
}

// The public API root of a cloud provider (model lists and generation live below it).
inline std::string_view cloud_api_base(std::string_view provider) {
  if (provider == "gemini") return "https://generativelanguage.googleapis.com/v1beta";
  if (provider == "claude") return "https://api.anthropic.com/v1";
  if (provider == "openai") return "https://api.openai.com/v1";
  return "https://router.huggingface.co/v1";
}

// The catalogue's model hints of each provider: models it is known to offer.
inline std::array<std::string_view, 3> model_hints(std::string_view provider) {
  if (provider == "local") return {"llama3.2", "granite-code", "mistral"};
  if (provider == "gemini") return {"gemini-2.0-flash-exp", "gemini-1.5-pro", "gemini-1.5-flash"};
  if (provider == "claude") return {"claude-opus-5", "claude-sonnet-5", "claude-haiku-4-5-20251001"};
  if (provider == "openai") return {"gpt-4o", "gpt-4o-mini", "gpt-4-turbo"};
  return {"Qwen/Qwen2.5-7B-Instruct", "mistralai/Mistral-7B-Instruct-v0.3",
          "HuggingFaceTB/SmolLM3-3B"};
}

// The first model hint of each provider: the model used when nothing else names one.
inline std::string_view default_model(std::string_view provider) {
  return model_hints(provider).front();
}

inline constexpr std::string_view anthropic_version = "2023-06-01";

inline bool is_provider(std::string_view id) {
  for (auto provider : provider_ids) {
    if (provider == id) return true;
  }
  return false;
}

}  // namespace korvane::server
