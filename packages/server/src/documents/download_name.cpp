/*
 * Reduces a title to a plain file stem and builds the attachment header for a file name. Letters,
 * digits, underscores and inner dots are kept, accented Latin-1 letters lose their accent, and
 * each run of anything else becomes one dash: "Résumé – Q1" gives "Resume-Q1".
 */
#include "documents/download_name.hpp"

#include <array>
#include <cctype>

#include "core/text.hpp"

namespace korvane::server::documents {
namespace {

constexpr std::size_t max_stem = 80;

// Base letters of U+00C0…U+00FF (Latin-1 letters with accents); 0 where there is none.
constexpr char latin1_bases[] =
    "AAAAAAACEEEEIIII"  // U+00C0…U+00CF (Æ is taken as A)
    "DNOOOOO\0OUUUUYTs"  // U+00D0…U+00DF (× has none, Þ as T, ß as s)
    "aaaaaaaceeeeiiii"  // U+00E0…U+00EF
    "dnooooo\0ouuuuyty";  // U+00F0…U+00FF (÷ has none, þ as t)

// Windows reserves these names in any case and with any extension, so just the part before the
// first dot is compared: "nul.report" is caught, "null" is not.
bool is_reserved_device(std::string_view stem) {
  const auto upper = [&] {
    std::string out;
    for (char c : stem.substr(0, stem.find('.'))) out += static_cast<char>(std::toupper(c));
    return out;
  }();
  static constexpr std::array<std::string_view, 4> names{"CON", "PRN", "AUX", "NUL"};
  for (auto name : names) {
    if (upper == name) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string safe_file_stem(std::string_view title, std::string_view fallback) {
  std::string stem;
  // A dash is held back until the next kept character, so runs shrink to one and none leads the
  // stem.
  bool pending_dash = false;
  const auto put = [&](char c) {
    if (pending_dash && !stem.empty()) stem += '-';
    pending_dash = false;
    stem += c;
  };
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    if (std::isalnum(byte) || byte == '_' || byte == '.' || byte == '-') {
      if (byte == '-' || (byte == '.' && stem.empty())) {
        pending_dash = true;
      } else {
        put(static_cast<char>(byte));
      }
      continue;
    }
    // Two-byte UTF-8 of U+00C0…U+00FF starts with C3.
    if (byte == 0xC3 && i + 1 < title.size()) {
      const auto next = static_cast<unsigned char>(title[i + 1]);
      const auto index = static_cast<std::size_t>(next) - 0x80;
      if (next >= 0x80 && next <= 0xBF && index < sizeof latin1_bases - 1 &&
          latin1_bases[index] != '\0') {
        put(latin1_bases[index]);
        ++i;
        continue;
      }
    }
    pending_dash = true;
  }
  while (stem.size() > max_stem) stem.pop_back();
  while (!stem.empty() && (stem.back() == '.' || stem.back() == '-')) stem.pop_back();
  // A title with nothing to keep, such as one all in Chinese, ends up empty here.
  if (stem.empty() || is_reserved_device(stem)) return std::string(fallback);
  return stem;
}

// The name is inserted twice as it stands, so it must need neither quoting nor percent-encoding.
std::string attachment_disposition(std::string_view file_name) {
  return "attachment; filename=\"" + std::string(file_name) + "\"; filename*=UTF-8''" +
         std::string(file_name);
}

}  // namespace korvane::server::documents
