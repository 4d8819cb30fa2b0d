/*
 * Turns the JSON body of a transcription request into decoded audio bytes with a checked type and
 * a cleaned filename. The cheap checks come first: presence and length of the Base64 text, then
 * the declared type against a table, and only then decoding. The table row chosen by the declared
 * type supplies both the signature test for the decoded bytes and the extension for a substitute
 * filename.
 */
#include "speech/audio_upload.hpp"

#include <array>
#include <cctype>

#include "core/crypto.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

struct AudioType {
  std::string_view mime;
  std::string_view extension;
  bool (*signature)(std::string_view bytes);
};

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
  return bytes.starts_with(prefix);
}

bool webm(std::string_view b) { return starts_with_bytes(b, "\x1a\x45\xdf\xa3"); }
bool ogg(std::string_view b) { return starts_with_bytes(b, "OggS"); }
// The length check comes first because substr throws when its start lies past the end.
bool wav(std::string_view b) { return b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WAVE"; }
// Accepts a leading ID3 tag or a bare frame, which starts with eleven set bits: 0xff, then a byte
// such as 0xfb, where 0xfb & 0xe0 is 0xe0. The casts matter because a signed char holding 0xff
// would compare as -1.
bool mp3(std::string_view b) {
  return b.starts_with("ID3") ||
         (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xff &&
          (static_cast<unsigned char>(b[1]) & 0xe0) == 0xe0);
}
bool mp4(std::string_view b) { return b.size() >= 8 && b.substr(4, 4) == "ftyp"; }
bool flac(std::string_view b) { return starts_with_bytes(b, "fLaC"); }

// Several names map to one format because clients label the same audio differently; names are in
// lower case to match the lowered request type.
constexpr std::array<AudioType, 13> accepted{{
    {"audio/webm", "webm", webm},   {"video/webm", "webm", webm},
    {"audio/ogg", "ogg", ogg},      {"audio/wav", "wav", wav},
    {"audio/x-wav", "wav", wav},    {"audio/wave", "wav", wav},
    {"audio/mpeg", "mp3", mp3},     {"audio/mp3", "mp3", mp3},
    {"audio/mp4", "m4a", mp4},      {"audio/x-m4a", "m4a", mp4},
    {"audio/m4a", "m4a", mp4},      {"audio/flac", "flac", flac},
    {"audio/x-flac", "flac", flac},
}};

// Drops other characters rather than replacing them, so "my take.webm" becomes "mytake.webm". A
// result that is empty or starts with a dot is replaced whole: "../a.wav" shrinks to "..a.wav" and
// becomes "recording.wav".
std::string safe_filename(std::string_view given, std::string_view extension) {
  std::string name;
  for (const unsigned char c : given) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') name += static_cast<char>(c);
  }
  if (name.empty() || name.front() == '.') name = "recording." + std::string(extension);
  return name.substr(0, 100);
}

}  // namespace

Result<AudioUpload> read_audio_upload(const nlohmann::json& body) {
  JsonFields fields(body);
  const auto found = body.find("audioBase64");
  if (found == body.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return fail(Status::invalid("audioBase64 is required"));
  }
  // With a limit of 25165824 bytes, up to 33554436 characters pass; the length is tested before
  // decoding so that an oversized text costs no second buffer.
  const auto& encoded = found->get_ref<const std::string&>();
  // Base64 takes four characters for every three bytes.
  if (encoded.size() > (max_audio_bytes / 3 + 1) * 4) {
    return fail(Status::too_large("The recording is too large (at most " +
                                  std::to_string(max_audio_bytes / (1024 * 1024)) + " MiB)"));
  }
  auto mime = fields.text("mimeType", 200);
  if (!mime) return fail(mime.error());
  auto filename = fields.text("filename", 200);
  if (!filename) return fail(filename.error());

  const auto given_type = trim(mime->value_or("audio/webm"));
  // "Audio/WebM; codecs=opus" becomes "audio/webm"; without a semicolon find gives npos and the
  // whole text is kept.
  const auto base_type = to_lower(trim(std::string_view(given_type).substr(0, given_type.find(';'))));
  const AudioType* type = nullptr;
  for (const auto& candidate : accepted) {
    if (candidate.mime == base_type) type = &candidate;
  }
  if (type == nullptr) {
    return fail(Status::invalid("mimeType " + base_type +
                                " is not a recording type this server accepts (WebM, Ogg, WAV, "
                                "MP3, MP4/M4A or FLAC audio)"));
  }
  auto decoded = base64_decode(encoded);
  if (!decoded) return fail(Status::invalid("audioBase64 is not valid Base64"));
  std::string bytes(decoded->begin(), decoded->end());
  if (bytes.empty()) return fail(Status::invalid("The recording is empty"));
  if (!type->signature(bytes)) {
    return fail(Status::invalid("The recording's content is not " + base_type + " audio"));
  }
  return AudioUpload{std::move(bytes), base_type,
                     safe_filename(filename->value_or(""), type->extension)};
}

}  // namespace korvane::server
