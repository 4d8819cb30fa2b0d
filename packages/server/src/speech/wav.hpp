#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane::server {

// A WAV file (RIFF, 16-bit signed PCM, one channel) holding the samples.
std::string wav_from_samples(std::span<const std::int16_t> samples, int sample_rate);

inline constexpr std::size_t wav_header_size = 44;

}  // namespace korvane::server
