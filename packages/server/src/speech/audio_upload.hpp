#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

inline constexpr std::size_t max_audio_bytes = 24 * 1024 * 1024;

// A recording sent for transcription.
struct AudioUpload {
  std::string bytes;
  std::string mime_type;  // the base type, parameters dropped (audio/webm)
  std::string filename;   // safe to put in a form: letters, digits, dot, dash, underscore
};

// Reads { audioBase64, mimeType, filename } of a transcription request. The audio must be
// valid Base64 of at most max_audio_bytes, of an accepted type (WebM, Ogg, WAV, MP3, MP4/M4A,
// FLAC), and its first bytes must be that type's signature; too_large or invalid otherwise.
Result<AudioUpload> read_audio_upload(const nlohmann::json& body);

}  // namespace korvane::server
