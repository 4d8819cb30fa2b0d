#pragma once

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/http_client.hpp"
#include "core/status.hpp"

namespace korvane::server {

class EspeakSynthesizer;
class SettingsService;

struct SpeechTimeouts {
  std::chrono::milliseconds transcribe{120'000};
  std::chrono::milliseconds synthesize{60'000};
};

// Speech through the OpenAI-compatible endpoints of the speech profile
// (automationSettings.speech): POST {stt.endpoint}/audio/transcriptions and
// {tts.endpoint}/audio/speech — a local Whisper-style server and Kokoro by default. When no
// synthesis server answers, espeak-ng on this machine speaks instead, so spoken replies work
// offline; answers say which engine spoke.
//
// Requests go only to loopback endpoints or to the endpoint saved in the profile, so a request
// cannot send the user's audio (or a stored key) anywhere else. A stored OpenAI key or Hugging
// Face token goes along only to that provider's own API host.
class SpeechService {
 public:
  // `espeak` may be null: synthesis then has no offline fallback, as when espeak-ng cannot load
  // its voice data.
  SpeechService(SettingsService& settings, HttpFetcher& fetcher, EspeakSynthesizer* espeak,
                SpeechTimeouts timeouts = {})
      : settings_(settings), fetcher_(fetcher), espeak_(espeak), timeouts_(timeouts) {}

  // POST /api/speech/transcribe: { audioBase64, mimeType?, filename?, provider?, model?,
  // endpoint?, language? } → { text, provider, model }. The profile fills what is not given.
  // unavailable with a sentence naming the setting to fill in when no server answers.
  Result<nlohmann::json> transcribe(const nlohmann::json& body);

  // POST /api/speech/synthesize: { text, voice?, language? } → { audioBase64, mimeType, bytes,
  // provider, model, voice, engine ("server" or "espeak-ng"), fallbackReason? }.
  Result<nlohmann::json> synthesize(const nlohmann::json& body);

 private:
  SettingsService& settings_;
  HttpFetcher& fetcher_;
  EspeakSynthesizer* espeak_;
  SpeechTimeouts timeouts_;
};

inline constexpr std::size_t max_spoken_chars = 5000;

}  // namespace korvane::server
