// Speech round trips through the real server: a fake OpenAI-compatible speech server on
// loopback, and espeak-ng on this computer when no speech server answers.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/crypto.hpp"
#include "speech/wav.hpp"
#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

std::string base64_of(const std::string& bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string bytes_of(const std::string& base64) {
  const auto decoded = base64_decode(base64);
  return decoded ? std::string(decoded->begin(), decoded->end()) : std::string();
}

// A quarter second of a 440 Hz tone.
std::string tone_wav() {
  std::vector<std::int16_t> samples(4000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / 16000.0));
  }
  return wav_from_samples(samples, 16000);
}

// The RMS amplitude sox measures in a WAV file.
double sox_rms(const std::filesystem::path& wav) {
  const std::string command = "sox '" + wav.string() + "' -n stat 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ::pclose(pipe);
  const auto at = output.find("RMS     amplitude:");
  return at == std::string::npos ? -1 : std::stod(output.substr(at + 18));
}

class SpeechTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  void use_profile(const std::string& stt_endpoint, const std::string& tts_endpoint) {
    const json speech{{"locale", "en-US"},
                      {"stt", {{"provider", "local"}, {"model", "whisper-small"}, {"endpoint", stt_endpoint}}},
                      {"tts", {{"provider", "local"}, {"model", "kokoro"}, {"endpoint", tts_endpoint},
                               {"voice", "af_heart"}, {"format", "wav"}}}};
    ASSERT_EQ(send_as(key, "PUT", "/api/settings", {{"automationSettings", {{"speech", speech}}}}).status,
              200);
  }
  HttpResult transcribe(const json& body) {
    return send_as(key, "POST", "/api/speech/transcribe", body);
  }
  std::string closed_endpoint() {
    return "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1";
  }
  std::string key;
};

TEST_F(SpeechTest, TranscriptionGoesToTheProfilesServerAsAForm) {
  FakeProvider whisper([](const FixtureRequest&) {
    return FixtureAnswer{.body = R"({"text":"  Hello from the microphone.  "})"};
  });
  use_profile(whisper.base_url(), closed_endpoint());
  const auto answer = transcribe({{"audioBase64", base64_of(tone_wav())},
                                  {"mimeType", "audio/wav"},
                                  {"filename", "recording.wav"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["text"], "Hello from the microphone.");
  EXPECT_EQ(answer.json()["model"], "whisper-small");

  const auto sent = whisper.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/v1/audio/transcriptions");
  EXPECT_NE(sent[0].body.find("name=\"file\"; filename=\"recording.wav\"\r\nContent-Type: audio/wav"),
            std::string::npos);
  EXPECT_NE(sent[0].body.find("name=\"model\"\r\n\r\nwhisper-small\r\n"), std::string::npos);
  EXPECT_NE(sent[0].body.find(tone_wav()), std::string::npos);
}

TEST_F(SpeechTest, TranscriptionRefusesWhatItCannotSendAndNamesTheMissingServer) {
  use_profile(closed_endpoint(), closed_endpoint());
  const auto wav = base64_of(tone_wav());
  const auto down = transcribe({{"audioBase64", wav}, {"mimeType", "audio/wav"}});
  EXPECT_EQ(down.status, 503);
  EXPECT_NE(down.json()["message"].get<std::string>().find("automationSettings.speech.stt.endpoint"),
            std::string::npos)
      << down.body;

  static const struct {
    json body;
    long status;
  } refused[] = {
      {{{"mimeType", "audio/wav"}}, 400},
      {{{"audioBase64", wav}, {"mimeType", "text/html"}}, 400},
      {{{"audioBase64", base64_of("<html>not audio</html>")}, {"mimeType", "audio/wav"}}, 400},
      {{{"audioBase64", "***"}, {"mimeType", "audio/webm"}}, 400},
      {{{"audioBase64", wav}, {"mimeType", "audio/wav"}, {"endpoint", "https://elsewhere.example/v1"}},
       400},
      {{{"audioBase64", wav}, {"mimeType", "audio/wav"}, {"provider", "browser"}}, 400},
      {{{"audioBase64", std::string(33 * 1024 * 1024, 'A')}, {"mimeType", "audio/wav"}}, 413},
  };
  for (const auto& c : refused) {
    const auto answer = transcribe(c.body);
    EXPECT_EQ(answer.status, c.status) << c.body.dump().substr(0, 200) << " → " << answer.body;
  }
}

TEST_F(SpeechTest, SynthesisUsesTheSpeechServerWhenItAnswers) {
  FakeProvider kokoro([](const FixtureRequest&) {
    return FixtureAnswer{.body = tone_wav(), .content_type = "audio/wav"};
  });
  use_profile(closed_endpoint(), kokoro.base_url());
  const auto answer = send_as(key, "POST", "/api/speech/synthesize", {{"text", "  Good luck!  "}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto spoken = answer.json();
  EXPECT_EQ(spoken["engine"], "server");
  EXPECT_EQ(spoken["mimeType"], "audio/wav");
  EXPECT_EQ(spoken["voice"], "af_heart");
  EXPECT_EQ(spoken["bytes"], tone_wav().size());
  EXPECT_EQ(bytes_of(spoken["audioBase64"]), tone_wav());

  const auto sent = json::parse(kokoro.requests().at(0).body);
  EXPECT_EQ(kokoro.requests()[0].target, "/v1/audio/speech");
  EXPECT_EQ(sent, (json{{"model", "kokoro"},
                        {"input", "Good luck!"},
                        {"voice", "af_heart"},
                        {"response_format", "wav"}}));
}

TEST_F(SpeechTest, WithoutASpeechServerEspeakSpeaksAudibly) {
  use_profile(closed_endpoint(), closed_endpoint());
  const auto answer = send_as(key, "POST", "/api/speech/synthesize",
                              {{"text", "Your interview starts in five minutes."}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto spoken = answer.json();
  EXPECT_EQ(spoken["engine"], "espeak-ng");
  EXPECT_EQ(spoken["mimeType"], "audio/wav");
  EXPECT_NE(spoken["fallbackReason"].get<std::string>().find("no speech server answered"),
            std::string::npos);
  const auto wav = bytes_of(spoken["audioBase64"]);
  ASSERT_GT(wav.size(), wav_header_size + 1000);
  EXPECT_EQ(spoken["bytes"], wav.size());

  const auto file = temp.path() / "spoken.wav";
  std::ofstream(file, std::ios::binary) << wav;
  EXPECT_GT(sox_rms(file), 0.0);

  EXPECT_EQ(send_as(key, "POST", "/api/speech/synthesize", {{"text", " "}}).status, 400);
  EXPECT_EQ(send_as(key, "POST", "/api/speech/synthesize", {{"text", std::string(5001, 'a')}}).status,
            400);
}

}  // namespace
}  // namespace korvane::server::testing
