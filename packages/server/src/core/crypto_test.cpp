#include "core/crypto.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/file_util.hpp"

namespace korvane::server {
namespace {

class SecretBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("korvane-crypto-" + random_token(6));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(SecretBoxTest, SealsAndOpensUnderTheSameKeyAndLabelOnly) {
  const auto key_path = folder / "secret.key";
  auto box = SecretBox::open_key_file(key_path);
  ASSERT_TRUE(box.has_value());
  struct stat info {};
  ASSERT_EQ(::stat(key_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  const auto sealed = box->seal("sk-live-123", "openaiApiKey");
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("sk-live-123"), std::string::npos);
  EXPECT_EQ(box->open(sealed, "openaiApiKey").value_or("?"), "sk-live-123");
  EXPECT_FALSE(box->open(sealed, "claudeApiKey").has_value());
  EXPECT_NE(sealed, box->seal("sk-live-123", "openaiApiKey"));  // fresh nonce each time

  auto tampered = sealed;
  tampered[14] ^= 1;
  EXPECT_FALSE(box->open(tampered, "openaiApiKey").has_value());
  EXPECT_FALSE(box->open(std::vector<std::uint8_t>(10), "openaiApiKey").has_value());

  // The key file is reused, so values sealed before a restart open after it.
  auto reopened = SecretBox::open_key_file(key_path);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->open(sealed, "openaiApiKey").value_or("?"), "sk-live-123");

}

// Workspaces keep the credentials they sealed before an upgrade: nonce || ciphertext || tag
// exactly as AES-256-GCM (12-byte nonce, 16-byte tag, the label as associated data) writes it.
TEST_F(SecretBoxTest, OpensValuesSealedByEarlierVersions) {
  std::string key;
  for (int i = 0; i < 32; ++i) key += static_cast<char>(i);
  const auto key_path = folder / "secret.key";
  ASSERT_TRUE(write_private_file(key_path, key).has_value());
  auto box = SecretBox::open_key_file(key_path);
  ASSERT_TRUE(box.has_value());

  const std::string hex =
      "a0a1a2a3a4a5a6a7a8a9aaab957351412cbd67925357b41f697b52f74c9a9808af260ebb64762e";
  std::vector<std::uint8_t> sealed;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    sealed.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(box->open(sealed, "openaiApiKey").value_or("?"), "sk-live-123");
  sealed.back() ^= 1;
  EXPECT_FALSE(box->open(sealed, "openaiApiKey").has_value());
}

// Replacing the key would make every sealed credential unreadable for good: a key file that
// is there but cannot be used stops the start instead.
TEST_F(SecretBoxTest, NeverReplacesAKeyFileItCannotUse) {
  const auto key_path = folder / "secret.key";
  ASSERT_TRUE(write_private_file(key_path, "short").has_value());
  auto damaged = SecretBox::open_key_file(key_path);
  ASSERT_FALSE(damaged.has_value());
  EXPECT_NE(damaged.error().message().find("will not replace"), std::string::npos);
  EXPECT_EQ(read_file(key_path).value_or(""), "short");

  // A read error (here: a folder where the file should be) is not a missing file either.
  const auto unreadable = folder / "unreadable.key";
  std::filesystem::create_directories(unreadable);
  EXPECT_FALSE(SecretBox::open_key_file(unreadable).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(unreadable));
}

TEST(CryptoTest, TokensAndComparisons) {
  EXPECT_EQ(random_token(32).size(), 43u);
  EXPECT_NE(random_token(32), random_token(32));
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(constant_time_equals("same", "same"));
  EXPECT_FALSE(constant_time_equals("same", "sane"));
  EXPECT_FALSE(constant_time_equals("same", "same!"));
  const std::vector<std::uint8_t> bytes{0, 1, 2, 250, 251, 252, 253};
  EXPECT_EQ(base64_decode(base64_encode(bytes)).value(), bytes);
  EXPECT_EQ(base64_decode(base64url_encode(bytes)).value(), bytes);
}

}  // namespace
}  // namespace korvane::server
