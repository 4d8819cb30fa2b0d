/*
 * Serves speech in both directions: a recording is posted to a speech-to-text server, and text is
 * turned into audio by a speech server or by espeak-ng. Both calls check the request, read the
 * settings record and reduce it to a profile in which missing values have defaults. The endpoint
 * is then checked, the server is called, and its answer is judged by one shared function. They
 * differ on failure: transcription reports the problem to the caller, while synthesis keeps it as
 * the reason for falling back to espeak-ng.
 */
#include "speech/speech_service.hpp"

#include <array>

#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"
#include "core/crypto.hpp"
#include "core/http_url.hpp"
#include "core/json_fields.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"
#include "settings/settings_service.hpp"
#include "speech/audio_upload.hpp"
#include "speech/espeak_synthesizer.hpp"
#include "speech/multipart_form.hpp"
#include "speech/wav.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// "browser" is listed although it cannot be served here: profile_of then keeps a saved "browser"
// instead of turning it into "local", and transcribe can refuse it with advice on what to choose.
constexpr std::array<std::string_view, 5> stt_providers{"browser", "openai", "huggingface",
                                                        "local", "custom"};
constexpr std::size_t max_transcript_bytes = 1024 * 1024;
constexpr std::size_t max_audio_answer_bytes = 32 * 1024 * 1024;

// Worded to fit into the middle of an error sentence, naming both the place in the interface and
// the settings key.
constexpr std::string_view stt_endpoint_setting =
    "the speech-to-text endpoint of the Speech Model Profiles in the AI chat "
    "(automationSettings.speech.stt.endpoint)";
constexpr std::string_view tts_endpoint_setting =
    "the text-to-speech endpoint of the Speech Model Profiles in the AI chat "
    "(automationSettings.speech.tts.endpoint)";

struct SpeechDirection {
  std::string provider;
  std::string model;
  std::string endpoint;
};

// The stored speech profile with the defaults filled in.
struct SpeechProfile {
  std::string locale = "en-US";
  SpeechDirection stt{"local", "whisper-tiny", "http://127.0.0.1:8090/v1"};
  SpeechDirection tts{"local", "kokoro", "http://127.0.0.1:8880/v1"};
  std::string voice = "af_heart";
  std::string format = "wav";
};

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// A blank value leaves `into` untouched, which is how the defaults survive a partly filled
// profile.
void take_text(const json& object, std::string_view key, std::string& into) {
  if (const auto text = trim(reply_fields::text_at(object, key)); !text.empty()) into = text;
}

// "local", "browser" and any other name fall through to the last line.
std::string default_stt_model(std::string_view provider) {
  if (provider == "openai") return "gpt-4o-mini-transcribe";
  if (provider == "huggingface") return "openai/whisper-large-v3-turbo";
  if (provider == "custom") return "custom-stt-model";
  return "whisper-tiny";
}

// Starts from the defaults and overlays whatever the record holds; absent levels of the nesting
// simply leave the defaults in place.
SpeechProfile profile_of(const json& record) {
  SpeechProfile profile;
  const json* automation = reply_fields::member(record, "automationSettings");
  const json* speech = automation != nullptr ? reply_fields::member(*automation, "speech") : nullptr;
  if (speech == nullptr) return profile;
  take_text(*speech, "locale", profile.locale);
  if (const json* stt = reply_fields::member(*speech, "stt")) {
    take_text(*stt, "provider", profile.stt.provider);
    if (std::ranges::find(stt_providers, profile.stt.provider) == stt_providers.end()) {
      profile.stt.provider = "local";
    }
    // The order matters: the provider is settled first, then its default model is set, then a
    // saved model may replace it. A profile with just the provider "openai" thus gets
    // "gpt-4o-mini-transcribe" and not the "whisper-tiny" of the local default.
    profile.stt.model = default_stt_model(profile.stt.provider);
    take_text(*stt, "model", profile.stt.model);
    take_text(*stt, "endpoint", profile.stt.endpoint);
  }
  if (const json* tts = reply_fields::member(*speech, "tts")) {
    take_text(*tts, "provider", profile.tts.provider);
    // Speaking knows two providers, so any saved name other than "browser" counts as "local".
    if (profile.tts.provider != "browser") profile.tts.provider = "local";
    take_text(*tts, "model", profile.tts.model);
    take_text(*tts, "endpoint", profile.tts.endpoint);
    take_text(*tts, "voice", profile.voice);
    take_text(*tts, "format", profile.format);
  }
  // The early return above skips this step, which is fine because the default endpoints have no
  // trailing slash.
  profile.stt.endpoint = without_trailing_slashes(profile.stt.endpoint);
  profile.tts.endpoint = without_trailing_slashes(profile.tts.endpoint);
  return profile;
}

// The endpoint a request may go to: on this computer, or the one saved in the profile.
Result<HttpUrl> usable_endpoint(const std::string& endpoint, const std::string& saved,
                                std::string_view setting) {
  if (endpoint.empty()) return fail(Status::invalid("No endpoint is set: fill in " + std::string(setting)));
  auto url = parse_http_url(endpoint);
  if (!url || url->has_userinfo) {
    return fail(Status::invalid(endpoint + " is not an http or https URL: correct " +
                                std::string(setting)));
  }
  // The comparison is on whole strings, so another path or port on the saved host is refused too.
  // Callers strip trailing slashes from both strings beforehand.
  if (!is_loopback_host(url->host) && endpoint != saved) {
    return fail(Status::invalid("Speech requests go only to this computer or to the endpoint "
                                "saved in the speech profile: save " + endpoint + " as " +
                                std::string(setting) + " first"));
  }
  return *url;
}

// Used when the server's answer does not state an audio type. "wav" and unknown formats share the
// last line.
std::string_view mime_of_format(std::string_view format) {
  if (format == "mp3") return "audio/mpeg";
  if (format == "opus") return "audio/ogg";
  if (format == "flac") return "audio/flac";
  if (format == "aac") return "audio/aac";
  if (format == "pcm") return "audio/L16";
  return "audio/wav";
}

std::string base64_of(std::string_view bytes) {
  return base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Why a speech server's answer is no use, or nothing when it is.
std::optional<std::string> server_problem(const FetchResult& fetched, const std::string& server) {
  // A failed fetch has no status or body, so it must be dealt with before the status is read. Only
  // the error kind carries a message into the text; the other kinds are reported as no answer.
  if (!fetched) {
    return fetched.error().kind == FetchFailure::error
               ? "the speech server at " + server + " failed: " + fetched.error().message
               : "no speech server answered at " + server;
  }
  if (fetched->status == 401 || fetched->status == 403) {
    return "the speech server at " + server + " refused the credential (HTTP " +
           std::to_string(fetched->status) + ")";
  }
  if (fetched->status < 200 || fetched->status > 299) {
    // The body may not be JSON at all; if no message can be drawn from it, the sentence ends after
    // the status.
    const auto detail = error_message_of(parse_json_or_discarded(fetched->body));
    return "the speech server at " + server + " answered HTTP " + std::to_string(fetched->status) +
           (detail.empty() ? "" : ": " + detail);
  }
  return std::nullopt;
}

// Problems are phrased in lower case so they can follow other words, and are raised here when they
// open a sentence. The cast keeps toupper defined for bytes above 127.
std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// Values in the request take precedence over the saved profile. The upload and fields are checked
// before the settings are read, so a malformed request ends early.
Result<json> SpeechService::transcribe(const json& body) {
  auto upload = read_audio_upload(body);
  if (!upload) return fail(upload.error());
  JsonFields fields(body);
  auto provider = fields.one_of("provider", stt_providers);
  if (!provider) return fail(provider.error());
  auto model = fields.text("model", 200);
  if (!model) return fail(model.error());
  auto endpoint = fields.text("endpoint", 500);
  if (!endpoint) return fail(endpoint.error());
  auto language = fields.text("language", 35);
  if (!language) return fail(language.error());

  auto record = settings_.record();
  if (!record) return fail(record.error());
  const auto profile = profile_of((*record)->value);
  const auto chosen = provider->value_or(profile.stt.provider);
  if (chosen == "browser") {
    return fail(Status::invalid(
        "Speech-to-text is set to the browser, which transcribes on the device: choose a speech "
        "model under Speech Model Profiles (automationSettings.speech.stt.provider) to transcribe "
        "on the server"));
  }
  auto model_name = trim(model->value_or(""));
  if (model_name.empty()) {
    // The saved model belongs to the saved provider. If the profile is "local" with "whisper-tiny"
    // and the request asks for "openai", the model becomes "gpt-4o-mini-transcribe", since the
    // local name would mean nothing there.
    model_name = chosen == profile.stt.provider ? profile.stt.model : default_stt_model(chosen);
  }
  auto server = without_trailing_slashes(trim(endpoint->value_or("")));
  // The fallback is the saved endpoint whichever provider the request chose.
  if (server.empty()) server = profile.stt.endpoint;
  auto url = usable_endpoint(server, profile.stt.endpoint, stt_endpoint_setting);
  if (!url) return fail(url.error());

  FetchHeaders headers;
  // A stored key goes out only when the provider and the host both match, so "openai" pointed at a
  // server on this computer sends no Authorization header.
  const bool openai_host = chosen == "openai" && url->host == "api.openai.com";
  const bool huggingface_host = chosen == "huggingface" && url->host.ends_with("huggingface.co");
  if (openai_host || huggingface_host) {
    auto key = settings_.credential(openai_host ? "openaiApiKey" : "huggingfaceToken");
    if (!key) return fail(key.error());
    // A key that is not set is no error here: the request goes out without the header and the
    // server's refusal is reported.
    if (*key) headers.emplace_back("Authorization", "Bearer " + **key);
  }
  // The recording is moved out of the upload, so upload->bytes must not be used after this.
  std::vector<FormField> form_fields{
      {"file", std::move(upload->bytes), upload->filename, upload->mime_type},
      {"model", model_name, std::nullopt, {}},
      {"response_format", "json", std::nullopt, {}}};
  // "en-US" is sent as "en". A missing language falls back to the profile's locale, whereas one
  // that trims to nothing leaves the field out.
  const auto spoken = trim(language->value_or(profile.locale));
  if (!spoken.empty()) form_fields.push_back({"language", to_lower(spoken.substr(0, spoken.find('-'))), std::nullopt, {}});
  const auto form = multipart_form(form_fields);
  const auto fetched = fetcher_.post(server + "/audio/transcriptions", headers, form.body,
                                     form.content_type, timeouts_.transcribe, max_transcript_bytes);
  // This check must precede any use of fetched->body, which exists only for an answered request.
  if (auto problem = server_problem(fetched, server)) {
    return fail(Status::unavailable(capitalized(*problem) + ". Start a speech-to-text server there or set " +
                                    std::string(stt_endpoint_setting) + "."));
  }
  const auto answer = parse_json_or_discarded(fetched->body);
  // JSON was asked for, but a server may reply in plain text; anything that is not a JSON object
  // is taken as the transcript itself.
  const auto text = trim(answer.is_object() ? reply_fields::text_at(answer, "text") : fetched->body);
  if (text.empty()) {
    return fail(Status::unavailable("The speech-to-text server at " + server +
                                    " heard no words in the recording"));
  }
  return json{{"text", text}, {"provider", chosen}, {"model", model_name}};
}

// Problems with the speech server do not end the call; they are kept in fallback_reason and
// espeak-ng is tried next. Errors in the request or in reading the settings do end it.
Result<json> SpeechService::synthesize(const json& body) {
  JsonFields fields(body);
  auto text = fields.required_text("text", max_spoken_chars);
  if (!text) return fail(text.error());
  auto voice = fields.text("voice", 100);
  if (!voice) return fail(voice.error());
  auto language = fields.text("language", 35);
  if (!language) return fail(language.error());

  auto record = settings_.record();
  if (!record) return fail(record.error());
  const auto profile = profile_of((*record)->value);
  auto voice_name = trim(voice->value_or(""));
  if (voice_name.empty()) voice_name = profile.voice;

  // Stands when the profile names "browser", since the block below is then skipped; otherwise a
  // server problem overwrites it.
  std::string fallback_reason = "the speech profile speaks with the browser's voice";
  if (profile.tts.provider != "browser") {
    const auto& server = profile.tts.endpoint;
    // The saved endpoint is passed as both arguments, so this can fail only on an empty or
    // unusable URL, not on the rule about other hosts.
    auto url = usable_endpoint(server, server, tts_endpoint_setting);
    if (!url) {
      fallback_reason = url.error().message();
    } else {
      const json request{{"model", profile.tts.model},
                         {"input", *text},
                         {"voice", voice_name},
                         {"response_format", profile.format}};
      const auto fetched = fetcher_.post(server + "/audio/speech", {}, request.dump(),
                                         "application/json", timeouts_.synthesize,
                                         max_audio_answer_bytes);
      auto problem = server_problem(fetched, server);
      // A success status with fewer bytes than a WAV header is treated as no sound, whatever
      // format was asked for. Testing problem first keeps the body from being read after a failed
      // fetch.
      if (!problem && fetched->body.size() < wav_header_size) {
        problem = "the speech server at " + server + " sent no audio";
      }
      if (!problem) {
        // The server's own type wins over the requested format, without parameters: "audio/mpeg;
        // rate=24000" becomes "audio/mpeg".
        const auto mime = fetched->content_type.starts_with("audio/")
                              ? fetched->content_type.substr(0, fetched->content_type.find(';'))
                              : std::string(mime_of_format(profile.format));
        return json{{"audioBase64", base64_of(fetched->body)},
                    {"mimeType", mime},
                    {"bytes", fetched->body.size()},
                    {"provider", profile.tts.provider},
                    {"model", profile.tts.model},
                    {"voice", voice_name},
                    {"engine", "server"}};
      }
      fallback_reason = *problem;
    }
  }
  // ready() may load the engine, so that cost arises only once the server path has not produced
  // audio.
  if (espeak_ == nullptr || !espeak_->ready()) {
    return fail(Status::unavailable(capitalized(fallback_reason) +
                                    ", and espeak-ng is not available on this computer"));
  }
  // The requested voice name belongs to the speech server and is not used from here on; espeak-ng
  // chooses by language.
  const auto spoken_language = trim(language->value_or(profile.locale));
  auto wav = espeak_->synthesize(*text, spoken_language);
  if (!wav) return fail(wav.error());
  // Has the same fields as the server's answer plus fallbackReason, so a client can tell why the
  // voice differs. Here the provider is "espeak-ng", not the profile's.
  return json{{"audioBase64", base64_of(*wav)},
              {"mimeType", "audio/wav"},
              {"bytes", wav->size()},
              {"provider", "espeak-ng"},
              {"model", "espeak-ng"},
              {"voice", EspeakSynthesizer::voice_name(spoken_language)},
              {"engine", "espeak-ng"},
              {"fallbackReason", fallback_reason}};
}

}  // namespace korvane::server
