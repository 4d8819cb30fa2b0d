#include "speech/espeak_synthesizer.hpp"

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <vector>

#include "core/log.hpp"
#include "core/text.hpp"
#include "speech/wav.hpp"

namespace korvane::server {
namespace {

int collect_samples(short* samples, int count, espeak_EVENT* events) {
  if (samples != nullptr && count > 0 && events != nullptr) {
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    out->insert(out->end(), samples, samples + count);
  }
  return 0;  // carry on
}

bool use_voice(const std::string& language) {
  espeak_VOICE wanted{};
  wanted.languages = language.c_str();
  return espeak_SetVoiceByProperties(&wanted) == EE_OK;
}

}  // namespace

bool EspeakSynthesizer::load() {
  if (!sample_rate_) {
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    sample_rate_ = rate > 0 ? rate : 0;
    if (rate > 0) {
      espeak_SetSynthCallback(collect_samples);
    } else {
      log_info("espeak-ng could not load its voice data; spoken replies need a speech server");
    }
  }
  return *sample_rate_ > 0;
}

bool EspeakSynthesizer::ready() {
  std::scoped_lock lock(mutex_);
  return load();
}

EspeakSynthesizer::~EspeakSynthesizer() {
  if (sample_rate_.value_or(0) > 0) espeak_Terminate();
}

std::string EspeakSynthesizer::voice_name(std::string_view language) {
  return to_lower(trim(language).empty() ? std::string_view("en-us") : trim(language));
}

Result<std::string> EspeakSynthesizer::synthesize(std::string_view text,
                                                  std::string_view language) {
  const auto spoken = trim(text);
  if (spoken.empty()) return fail(Status::invalid("text is required"));
  std::scoped_lock lock(mutex_);
  if (!load()) return fail(Status::unavailable("espeak-ng could not load its voice data"));
  const auto voice = voice_name(language);
  const auto primary = voice.substr(0, voice.find('-'));
  if (!use_voice(voice) && !use_voice(primary) && !use_voice("en")) {
    return fail(Status::unavailable("espeak-ng has no voice for " + voice));
  }
  std::vector<std::int16_t> samples;
  const auto status = espeak_Synth(spoken.c_str(), spoken.size() + 1, 0, POS_CHARACTER, 0,
                                   espeakCHARS_UTF8, nullptr, &samples);
  if (status != EE_OK) return fail(Status::unavailable("espeak-ng could not speak the text"));
  if (samples.empty()) return fail(Status::unavailable("espeak-ng produced no sound"));
  return wav_from_samples(samples, *sample_rate_);
}

}  // namespace korvane::server
