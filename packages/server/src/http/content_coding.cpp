#include "http/content_coding.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>

#include "core/text.hpp"

namespace korvane::server {
namespace {

// Brotli at 5 and gzip at 6 compress JSON well at tens of megabytes a second: the catalogue
// is compressed again after every write, while the client waits.
constexpr int brotli_quality = 5;
constexpr int gzip_level = 6;

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The q-value of one Accept-Encoding entry's parameters (";q=0.5"); 1 when none is given,
// 0 when it is unreadable (such an entry is better ignored than honoured).
double quality_of(std::string_view parameters) {
  const auto at = parameters.find("q=");
  if (at == std::string_view::npos) return 1;
  const std::string value(trim(parameters.substr(at + 2)));
  try {
    std::size_t used = 0;
    const double q = std::stod(value, &used);
    return used == value.size() && q >= 0 && q <= 1 ? q : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

Result<std::string> gzip(std::string_view bytes) {
  z_stream stream{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&stream, gzip_level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail(Status::io_error("gzip: cannot start the encoder"));
  }
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (code != Z_STREAM_END) return fail(Status::io_error("gzip: the encoder did not finish"));
  return out;
}

Result<std::string> brotli(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(brotli_quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    return fail(Status::io_error("brotli: the encoder failed"));
  }
  out.resize(size);
  return out;
}

}  // namespace

ContentCoding preferred_coding(std::optional<std::string_view> accept_encoding) {
  if (!accept_encoding) return ContentCoding::identity;
  std::optional<double> gzip_q, br_q, any_q;
  std::string_view rest = *accept_encoding;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto semicolon = entry.find(';');
    const auto name = lower(trim(entry.substr(0, semicolon)));
    const double q =
        semicolon == std::string_view::npos ? 1 : quality_of(entry.substr(semicolon + 1));
    if (name == "br") br_q = q;
    if (name == "gzip" || name == "x-gzip") gzip_q = q;
    if (name == "*") any_q = q;
  }
  const double br = br_q.value_or(any_q.value_or(0));
  const double gz = gzip_q.value_or(any_q.value_or(0));
  if (br > 0 && br >= gz) return ContentCoding::br;
  if (gz > 0) return ContentCoding::gzip;
  return ContentCoding::identity;
}

std::string_view coding_token(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::gzip:
      return "gzip";
    case ContentCoding::br:
      return "br";
    case ContentCoding::identity:
      break;
  }
  return {};
}

Result<std::string> encode(ContentCoding coding, std::string_view bytes) {
  switch (coding) {
    case ContentCoding::gzip:
      return gzip(bytes);
    case ContentCoding::br:
      return brotli(bytes);
    case ContentCoding::identity:
      break;
  }
  return std::string(bytes);
}

}  // namespace korvane::server
