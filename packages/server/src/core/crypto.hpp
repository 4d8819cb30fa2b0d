#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// Bytes from the operating system's CSPRNG (getrandom); aborts the process when the
// generator fails, since every credential depends on it.
std::vector<std::uint8_t> random_bytes(std::size_t count);

// URL-safe base64 without padding.
std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// `bytes` random bytes rendered as URL-safe text.
std::string random_token(std::size_t bytes);

std::string sha256_hex(std::string_view text);

// Equality that takes the same time wherever the inputs differ (lengths are not secret).
bool constant_time_equals(std::string_view a, std::string_view b);

// Authenticated encryption for secrets at rest (AES-256-GCM). The key lives in a 0600 file in
// the data folder, created on first use; a sealed value is nonce || ciphertext || tag, bound
// to a label (the secret's name) so a value cannot be moved to another field.
class SecretBox {
 public:
  static constexpr std::size_t key_size = 32;

  // Reads the key file, creating it (mode 0600) with a fresh random key when it is missing.
  // Fails when the file exists with the wrong size or cannot be read or written.
  static Result<SecretBox> open_key_file(const std::filesystem::path& path);

  std::vector<std::uint8_t> seal(std::string_view plaintext, std::string_view label) const;
  // Fails when the value was tampered with, sealed under another label or another key.
  Result<std::string> open(std::span<const std::uint8_t> sealed, std::string_view label) const;

 private:
  explicit SecretBox(std::array<std::uint8_t, key_size> key) : key_(key) {}
  std::array<std::uint8_t, key_size> key_;
};

}  // namespace korvane::server
