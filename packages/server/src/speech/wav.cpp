/*
 * Builds a whole WAV file in memory: a 44-byte header written field by field, then the samples,
 * each number split low byte first so the result does not depend on the host's byte order.
 */
#include "speech/wav.hpp"

namespace korvane::server {
namespace {

void put_u16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xffff));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string wav_from_samples(std::span<const std::int16_t> samples, int sample_rate) {
  constexpr std::uint16_t channels = 1;
  constexpr std::uint16_t bits = 16;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  std::string out;
  out.reserve(wav_header_size + data_bytes);
  out += "RIFF";
  // Leaves out the tag and this field, eight bytes: two samples are 4 data bytes, so 40 here in a
  // file of 48.
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put_u32(out, 16);  // size of the format chunk
  put_u16(out, 1);   // PCM
  put_u16(out, channels);
  put_u32(out, static_cast<std::uint32_t>(sample_rate));
  // Bytes per second: 22050 samples of 16 bits make 44100.
  put_u32(out, static_cast<std::uint32_t>(sample_rate) * channels * bits / 8);
  put_u16(out, channels * bits / 8);
  put_u16(out, bits);
  out += "data";
  put_u32(out, data_bytes);
  for (const auto sample : samples) put_u16(out, static_cast<std::uint16_t>(sample));
  return out;
}

}  // namespace korvane::server
