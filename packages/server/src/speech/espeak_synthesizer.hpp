#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The on-device voice: espeak-ng linked in, writing WAV in memory, so spoken replies work with
// no speech server at all. espeak-ng keeps one global engine, so there is one of these per
// process (made by main) and calls take turns.
class EspeakSynthesizer {
 public:
  // Loads espeak-ng's voice data; unavailable when it cannot be found.
  static Result<std::unique_ptr<EspeakSynthesizer>> open();
  ~EspeakSynthesizer();
  EspeakSynthesizer(const EspeakSynthesizer&) = delete;
  EspeakSynthesizer& operator=(const EspeakSynthesizer&) = delete;

  // A WAV file of `text` spoken in `language` (a tag such as en-US or fr-FR; the language's main
  // voice when the region has none, English when espeak-ng does not know the language).
  Result<std::string> synthesize(std::string_view text, std::string_view language);

  // The voice name answers report: espeak-ng's voice for the language.
  static std::string voice_name(std::string_view language);

 private:
  explicit EspeakSynthesizer(int sample_rate) : sample_rate_(sample_rate) {}

  std::mutex mutex_;
  int sample_rate_;
};

}  // namespace korvane::server
