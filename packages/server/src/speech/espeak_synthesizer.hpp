#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The on-device voice: espeak-ng writing WAV in memory, so spoken replies work with no speech
// server at all. espeak-ng keeps one global engine, so there is one of these per process (made
// by main) and calls take turns. The library, the sound libraries it brings and its voice data
// load with the first spoken reply, not with the server.
class EspeakSynthesizer {
 public:
  EspeakSynthesizer();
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
  struct Library;

  // Loads the library and the engine once; with mutex_ held.
  bool load();
  bool use_voice(const std::string& language);

  std::mutex mutex_;
  std::unique_ptr<Library> library_;  // set by a load that found the library
  std::optional<int> sample_rate_;    // set by the first load: 0 when it failed
};

}  // namespace korvane::server
