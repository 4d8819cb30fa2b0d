/*
 * Registers two POST routes, one turning a recording into text and one turning text into audio.
 * Both handlers read the request as a JSON object, return at once if that fails, and otherwise
 * pass the whole object to the SpeechService, whose result or error becomes the answer. Checks on
 * single fields and the choice of speech server are thus left to the service.
 */
#include "routes/routes.hpp"
#include "speech/audio_upload.hpp"
#include "speech/speech_service.hpp"

namespace korvane::server {

namespace {

using nlohmann::json;

// Room for the largest recording as Base64 and the request's other fields.
constexpr std::size_t transcribe_body_limit = (max_audio_bytes / 3 + 1) * 4 + 64 * 1024;

}  // namespace

// Both handlers keep a reference to app.speech, so app has to outlive the router's use of them.
void add_speech_routes(Router& router, AppContext& app) {
  SpeechService& speech = app.speech;
  // Needs its own body limit because Base64 turns 3 bytes into 4 characters. At the documented 24
  // MiB, 25165824 / 3 + 1 is 8388609 groups, or 33554436 characters, and 64 KiB for the other
  // fields brings the limit to 33619972 bytes. The + 1 makes up for integer division: 10 bytes
  // give 3 + 1 groups, the 16 characters they really need. Just audioBase64 is required.
  router.add(
      {.method = Method::post,
       .pattern = "/api/speech/transcribe",
       .doc = documented(
           "Speech", "Transcribe a recording", "speechTranscribe",
           "Sends the recording (Base64; WebM, Ogg, WAV, MP3, MP4/M4A or FLAC up to 24 MiB) to the "
           "OpenAI-compatible /audio/transcriptions of the speech profile's speech-to-text "
           "endpoint and answers the text. 400 when the type or the content is not such audio. 503 naming the setting to fill in when no server "
           "answers; 413 for a larger recording.")
                  .accepts(schema::object({{"audioBase64", schema::text()},
                                           {"mimeType", schema::text(0, 100)},
                                           {"filename", schema::text(0, 200)},
                                           {"provider", schema::one_of({"browser", "openai",
                                                                        "huggingface", "local",
                                                                        "custom"})},
                                           {"model", schema::text(0, 200)},
                                           {"endpoint", schema::text(0, 2000)},
                                           {"language", schema::text(0, 35)}},
                                          {"audioBase64"}),
                           json{{"audioBase64", "GkXfo59ChoEBQveBAULygQRC84EIQoKEd2VibUKHgQRChYEC"},
                                {"mimeType", "audio/webm;codecs=opus"},
                                {"filename", "recording.webm"},
                                {"provider", "local"},
                                {"model", "whisper-tiny"},
                                {"endpoint", "http://127.0.0.1:8090/v1"}})
                  .answers(schema::object({{"text", schema::text()},
                                           {"provider", schema::text()},
                                           {"model", schema::text()}},
                                          {"text", "provider", "model"}))
                  .fails(413, "The recording is larger than 24 MiB")
                  .fails(503, "No speech-to-text server answers at the profile's endpoint"),
       .handler = [&speech](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         // Uses json_answer, so text, provider and model sit at the top level of the answer and
         // not under a data member as in the skills routes.
         return json_answer(speech.transcribe(*body));
       },
       .body_limit = transcribe_body_limit});
  // The text needs at least one character and at most max_spoken_chars; voice and language are
  // optional. The answer refers to SpeechAudio by name, and this function does not register that
  // schema, so the name has to be added to the router separately.
  router.add(
      {.method = Method::post,
       .pattern = "/api/speech/synthesize",
       .doc = documented("Speech", "Speak a text", "speechSynthesize",
                         "Asks the speech profile's OpenAI-compatible /audio/speech for the "
                         "spoken text; when no speech server answers, espeak-ng on this "
                         "computer speaks it as WAV. `engine` says which one spoke.")
                  .accepts(schema::object({{"text", schema::text(1, max_spoken_chars)},
                                           {"voice", schema::text(0, 100)},
                                           {"language", schema::text(0, 35)}},
                                          {"text"}),
                           json{{"text", "Your interview starts in five minutes."},
                                {"voice", "af_heart"}})
                  .answers(schema::ref("SpeechAudio"))
                  .fails(503, "Neither a speech server nor espeak-ng can speak"),
       .handler = [&speech](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         // The fallback from a speech server to espeak-ng happens inside synthesize. The handler
         // sees one result either way, and the engine member of the answer tells which of them
         // spoke.
         return json_answer(speech.synthesize(*body));
       },
       .slow = true});
}

}  // namespace korvane::server
