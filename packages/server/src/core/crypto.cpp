#include "core/crypto.hpp"

#include <fcntl.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/file_util.hpp"

namespace korvane::server {
namespace {

constexpr std::size_t nonce_size = GCM_IV_SIZE;
constexpr std::size_t tag_size = GCM_DIGEST_SIZE;
static_assert(SecretBox::key_size == AES256_KEY_SIZE);

// A GCM context keyed, given the nonce and the label; what follows is the text.
gcm_aes256_ctx gcm_context(const std::array<std::uint8_t, SecretBox::key_size>& key,
                           const std::uint8_t* nonce, std::string_view label) {
  gcm_aes256_ctx context;
  gcm_aes256_set_key(&context, key.data());
  gcm_aes256_set_iv(&context, nonce_size, nonce);
  gcm_aes256_update(&context, label.size(), reinterpret_cast<const std::uint8_t*>(label.data()));
  return context;
}

std::string encode_with(std::span<const std::uint8_t> bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t chunk = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += alphabet[(chunk >> 6) & 63];
    out += alphabet[chunk & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t chunk = bytes[i] << 16;
    if (rest == 2) chunk |= bytes[i + 1] << 8;
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    if (rest == 2) out += alphabet[(chunk >> 6) & 63];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

constexpr const char* standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::vector<std::uint8_t> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      std::fputs("korvane-server: the random number generator failed\n", stderr);
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  return encode_with(bytes, url_alphabet, false);
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return encode_with(bytes, standard_alphabet, true);
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = -1;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+' || c == '-')
      value = 62;
    else if (c == '/' || c == '_')
      value = 63;
    if (value < 0) return fail(Status::invalid("not base64 text"));
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string random_token(std::size_t bytes) {
  return base64url_encode(random_bytes(bytes));
}

std::string sha256_hex(std::string_view text) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(sizeof digest * 2);
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || memeql_sec(a.data(), b.data(), a.size()) != 0;
}

Result<SecretBox> SecretBox::open_key_file(const std::filesystem::path& path) {
  const auto refuse = [&](const std::string& reason) {
    return fail(Status::io_error(
        reason + ". It holds the key to every stored credential, so Korvane will not replace "
                 "it: restore the file or make it readable, then start again"));
  };
  auto existing = read_file(path);
  if (!existing && existing.error().code() == Status::Code::not_found) {
    auto fresh = random_bytes(key_size);
    auto created = create_private_file(path, std::string(fresh.begin(), fresh.end()));
    // Another process may have created it first: then its key is the one to use.
    if (!created && created.error().code() != Status::Code::conflict) {
      return fail(created.error());
    }
    existing = read_file(path);
  }
  if (!existing) return refuse("cannot read the secret key file: " + existing.error().message());
  if (existing->size() != key_size) {
    return refuse("the secret key file " + path.string() + " is damaged (" +
                  std::to_string(existing->size()) + " bytes instead of " +
                  std::to_string(key_size) + ")");
  }
  std::array<std::uint8_t, key_size> key{};
  std::copy(existing->begin(), existing->end(), key.begin());
  ::chmod(path.c_str(), 0600);
  return SecretBox(key);
}

std::vector<std::uint8_t> SecretBox::seal(std::string_view plaintext,
                                          std::string_view label) const {
  std::vector<std::uint8_t> out = random_bytes(nonce_size);
  out.resize(nonce_size + plaintext.size() + tag_size);
  auto context = gcm_context(key_, out.data(), label);
  gcm_aes256_encrypt(&context, plaintext.size(), out.data() + nonce_size,
                     reinterpret_cast<const std::uint8_t*>(plaintext.data()));
  gcm_aes256_digest(&context, tag_size, out.data() + nonce_size + plaintext.size());
  return out;
}

Result<std::string> SecretBox::open(std::span<const std::uint8_t> sealed,
                                    std::string_view label) const {
  if (sealed.size() < nonce_size + tag_size) {
    return fail(Status::io_error("a stored secret is truncated"));
  }
  const std::size_t text_size = sealed.size() - nonce_size - tag_size;
  std::string plaintext(text_size, '\0');
  auto context = gcm_context(key_, sealed.data(), label);
  gcm_aes256_decrypt(&context, text_size, reinterpret_cast<std::uint8_t*>(plaintext.data()),
                     sealed.data() + nonce_size);
  std::uint8_t tag[tag_size];
  gcm_aes256_digest(&context, tag_size, tag);
  if (memeql_sec(tag, sealed.data() + nonce_size + text_size, tag_size) == 0) {
    return fail(Status::io_error("a stored secret does not match the secret key"));
  }
  return plaintext;
}

}  // namespace korvane::server
