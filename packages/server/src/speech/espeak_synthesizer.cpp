/*
 * Speaks text through espeak-ng, loaded at run time, and returns the sound as a WAV file in
 * memory. Both public calls that need the engine take the mutex and go through load(), which does
 * its work once and remembers the outcome in sample_rate_. Synthesis then picks a voice, lets the
 * callback gather samples into a local vector and wraps them with the engine's sample rate.
 */
#include "speech/espeak_synthesizer.hpp"

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/shared_library.hpp"
#include "core/text.hpp"
#include "speech/wav.hpp"

namespace korvane::server {
namespace {

// The library of the espeak-ng version whose header this is compiled against.
constexpr const char* kEspeakLibrary = "libespeak-ng.so.1";

// Called by the engine with one block of sound at a time, and with null samples at the end. The
// vector arrives through user_data, which is the last argument synthesize passes to synth.
int collect_samples(short* samples, int count, espeak_EVENT* events) {
  if (samples != nullptr && count > 0 && events != nullptr) {
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    out->insert(out->end(), samples, samples + count);
  }
  return 0;  // carry on
}

}  // namespace

// espeak-ng's entry points, opened with the first spoken reply rather than linked: linking
// would load it and the two dozen sound libraries it needs (PulseAudio, ALSA, codecs, about
// 2.5 MB resident) into every server at start, spoken replies or not.
struct EspeakSynthesizer::Library {
  // Gives null when the library or one of its entry points is missing, so a Library that exists
  // has all five pointers set.
  static std::unique_ptr<Library> open() {
    auto opened = SharedLibrary::open(kEspeakLibrary);
    if (!opened) return nullptr;
    auto library = std::make_unique<Library>(std::move(*opened));
    const SharedLibrary& espeak = library->espeak;
    const bool complete = espeak.find(library->initialize, "espeak_Initialize") &&
                          espeak.find(library->set_synth_callback, "espeak_SetSynthCallback") &&
                          espeak.find(library->set_voice, "espeak_SetVoiceByProperties") &&
                          espeak.find(library->synth, "espeak_Synth") &&
                          espeak.find(library->terminate, "espeak_Terminate");
    return complete ? std::move(library) : nullptr;
  }

  explicit Library(SharedLibrary opened) : espeak(std::move(opened)) {}

  // The function pointers below lead into this library, so they are kept in the same object as its
  // handle.
  SharedLibrary espeak;
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
  decltype(&espeak_SetVoiceByProperties) set_voice = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
  decltype(&espeak_Terminate) terminate = nullptr;
};

bool EspeakSynthesizer::load() {
  // Empty means not tried yet, 0 means failed and a positive value is the rate. A failure is
  // therefore remembered, and later calls do not try again.
  if (!sample_rate_) {
    library_ = Library::open();
    if (!library_) {
      sample_rate_ = 0;
      log_info("{} could not be loaded; spoken replies need a speech server", kEspeakLibrary);
      return false;
    }
    // Synchronous output makes synth return after the callback has had all samples. The option
    // flag makes missing voice data come back as an error instead of ending the process.
    const int rate = library_->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                          espeakINITIALIZE_DONT_EXIT);
    sample_rate_ = rate > 0 ? rate : 0;
    if (rate > 0) {
      library_->set_synth_callback(collect_samples);
    } else {
      log_info("espeak-ng could not load its voice data; spoken replies need a speech server");
    }
  }
  return *sample_rate_ > 0;
}

bool EspeakSynthesizer::use_voice(const std::string& language) {
  espeak_VOICE wanted{};
  wanted.languages = language.c_str();
  return library_->set_voice(&wanted) == EE_OK;
}

bool EspeakSynthesizer::ready() {
  std::scoped_lock lock(mutex_);
  return load();
}

EspeakSynthesizer::EspeakSynthesizer() = default;

EspeakSynthesizer::~EspeakSynthesizer() {
  // Terminates only an engine that started; this body runs before library_ is destroyed, so the
  // pointer is still usable.
  if (sample_rate_.value_or(0) > 0) library_->terminate();
}

std::string EspeakSynthesizer::voice_name(std::string_view language) {
  return to_lower(trim(language).empty() ? std::string_view("en-us") : trim(language));
}

Result<std::string> EspeakSynthesizer::synthesize(std::string_view text,
                                                  std::string_view language) {
  // Blank text is turned down before load(), so it does not bring the library in.
  const auto spoken = trim(text);
  if (spoken.empty()) return fail(Status::invalid("text is required"));
  std::scoped_lock lock(mutex_);
  if (!load()) return fail(Status::unavailable("espeak-ng could not load its voice data"));
  const auto voice = voice_name(language);
  // For "fr-ca" this is "fr", tried when the regional voice is unknown; "en" is the last resort.
  const auto primary = voice.substr(0, voice.find('-'));
  if (!use_voice(voice) && !use_voice(primary) && !use_voice("en")) {
    return fail(Status::unavailable("espeak-ng has no voice for " + voice));
  }
  std::vector<std::int16_t> samples;
  // The size counts the terminating null as well. Passing the address of a local vector works
  // because the call is synchronous.
  const auto status = library_->synth(spoken.c_str(), spoken.size() + 1, 0, POS_CHARACTER, 0,
                                      espeakCHARS_UTF8, nullptr, &samples);
  if (status != EE_OK) return fail(Status::unavailable("espeak-ng could not speak the text"));
  if (samples.empty()) return fail(Status::unavailable("espeak-ng produced no sound"));
  return wav_from_samples(samples, *sample_rate_);
}

}  // namespace korvane::server
