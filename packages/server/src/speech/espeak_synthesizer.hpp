#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The on-device voice: espeak-ng linked in, writing WAV in memory, so spoken replies work with
// no speech server at all. espeak-ng keeps one global engine, so there is one of these per
// process (made by main) and calls take turns. The engine and its voice data (most of a
// megabyte) load with the first spoken reply, not with the server.
class EspeakSynthesizer {
 public:
  EspeakSynthesizer() = default;
  ~EspeakSynthesizer();
  EspeakSynthesizer(const EspeakSynthesizer&) = delete;
  EspeakSynthesizer& operator=(const EspeakSynthesizer&) = delete;

  // Whether espeak-ng has loaded its voice data, loading it on the first call.
  bool ready();

  // A WAV file of `text` spoken in `language` (a tag such as en-US or fr-FR; the language's main
  // voice when the region has none, English when espeak-ng does not know the language);
  // unavailable when espeak-ng is not ready.
  Result<std::string> synthesize(std::string_view text, std::string_view language);

  // The voice name answers report: espeak-ng's voice for the language.
  static std::string voice_name(std::string_view language);

 private:
  // Loads the engine once; with mutex_ held.
  bool load();

  std::mutex mutex_;
  std::optional<int> sample_rate_;  // set by the first load: 0 when it failed
};

}  // namespace korvane::server
