/*
 * Builds a plain-text MIME message and hands it to libcurl for one SMTP delivery. The settings are
 * checked first, then the message is composed in memory, and curl pulls it through a read callback
 * while a debug callback collects the server's lines. Those lines end up in the receipt on success
 * or in the error text on failure. Header values pass through one_line before they are joined, as
 * the header block is assembled by plain concatenation.
 */
#include "email/smtp_delivery.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/clock.hpp"
#include "core/crypto.hpp"
#include "core/text.hpp"

namespace korvane::runner {
namespace {

using server::fail;
using server::Status;

constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns three bytes into four characters, with '=' where input bytes are missing. "Ma" gives the
// chunk 0x4D6100, whose six-bit groups 19, 22 and 4 are T, W and E, so the result is "TWE=".
std::string base64(std::string_view data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // Positions past the end read as zero, so the last group needs no separate branch.
    const auto byte = [&](std::size_t at) {
      return at < data.size() ? static_cast<unsigned char>(data[at]) : 0u;
    };
    const unsigned chunk = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += base64_alphabet[(chunk >> 18) & 63];
    out += base64_alphabet[(chunk >> 12) & 63];
    out += i + 1 < data.size() ? base64_alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < data.size() ? base64_alphabet[chunk & 63] : '=';
  }
  return out;
}

// Each CR, LF or tab becomes one space, so a CRLF inside the text leaves two.
std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  return server::trim(out);
}

bool ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// An RFC 2047 encoded word when the text is not plain ASCII.
std::string header_text(std::string_view text) {
  // Folding comes before the ASCII test and the encoding, so both work on the same single line.
  // "é" (bytes C3 A9) becomes "=?UTF-8?B?w6k=?=".
  const auto line = one_line(text);
  return ascii(line) ? line : "=?UTF-8?B?" + base64(line) + "?=";
}

// An ASCII name becomes a quoted string with '"' and '\' escaped, so a comma in it does not split
// the address. Other names go out as an encoded word without quotes, because mail readers do not
// decode encoded words inside a quoted string.
std::string quoted_name(std::string_view name) {
  const auto line = one_line(name);
  if (!ascii(line)) return header_text(line);
  std::string out = "\"";
  for (char c : line) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The fixed "+0000" is right only because the time is broken down in UTC.
std::string rfc2822_date(std::time_t now) {
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
  return text;
}

// Takes what follows the last '@', or "localhost" when there is none. deliver uses it for both the
// Message-ID and the URL path.
std::string domain_of(std::string_view address) {
  const auto at = address.rfind('@');
  return at == std::string_view::npos ? "localhost" : std::string(address.substr(at + 1));
}

bool loopback(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]" ||
         host.starts_with("127.");
}

// The message and how much of it curl has taken; offset stays within the size of data.
struct Upload {
  std::string data;
  std::size_t offset = 0;
};

// Copies the next piece and moves the offset on. A 100-byte message with a 64-byte buffer goes out
// as 64, then 36, then 0, and the 0 tells curl that the message is complete.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  std::memcpy(buffer, upload->data.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// Keeps what the server said (never what the client sent: that carries the credentials).
int record_reply(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* replies = static_cast<std::vector<std::string>*>(user);
  // curl's data has no terminating NUL, so the given size sets its end.
  auto line = server::trim(std::string_view(data, size));
  if (!line.empty()) replies->push_back(std::move(line));
  // Keeps the latest 40 lines; the oldest goes first because the receipt and the error text use
  // the end of the list.
  if (replies->size() > 40) replies->erase(replies->begin());
  return 0;
}

std::string last_replies(const std::vector<std::string>& replies, std::size_t count) {
  std::string out;
  // The size is compared before subtracting, as the unsigned difference would wrap with fewer
  // replies than asked for. With 5 replies and a count of 2, the loop starts at index 3.
  for (std::size_t i = replies.size() > count ? replies.size() - count : 0; i < replies.size(); ++i) {
    out += (out.empty() ? "" : " / ") + replies[i];
  }
  return out;
}

}  // namespace

std::string compose_message(const OutgoingMail& mail, const std::string& message_id,
                            const std::string& date) {
  std::string subject = one_line(mail.subject);
  const std::string from =
      mail.from_name.empty() ? "<" + one_line(mail.from_email) + ">"
                             : quoted_name(mail.from_name) + " <" + one_line(mail.from_email) + ">";
  // The empty line at the end separates headers from body and has to stay last.
  std::string message = "Date: " + date + "\r\nFrom: " + from + "\r\nTo: <" + one_line(mail.to) +
                        ">\r\nSubject: " + header_text(subject) + "\r\nMessage-ID: <" +
                        message_id +
                        ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n";
  const auto encoded = base64(mail.body);
  // Base64 is broken into lines of 76 characters, the MIME maximum. A 100-byte body encodes to 136
  // characters, giving lines of 76 and 60.
  for (std::size_t i = 0; i < encoded.size(); i += 76) message += encoded.substr(i, 76) + "\r\n";
  return message;
}

server::Result<DeliveryReceipt> deliver(const SmtpTransport& transport, const OutgoingMail& mail) {
  // The host is pasted into a URL below, so characters such as '/', '@' or '?', which would change
  // how the URL splits, are refused. Colons and brackets are needed for IPv6 addresses.
  const bool host_ok = !transport.host.empty() && std::ranges::all_of(transport.host, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
  if (!host_ok) return fail(Status::invalid("The SMTP host must be a host name or an address"));
  // Checked before curl is set up, so a refused combination opens no connection. The host is
  // lowered because loopback compares with lower-case names.
  if (transport.security == "plain" && !transport.username.empty() &&
      !loopback(server::to_lower(transport.host))) {
    return fail(Status::invalid(
        "The SMTP password is never sent over an unencrypted connection: choose STARTTLS or "
        "Implicit TLS for " + transport.host));
  }
  // Kept without angle brackets: compose_message adds them to the header, and the receipt returns
  // the bare form.
  const auto message_id = server::random_token(18) + "@" + domain_of(mail.from_email);
  Upload upload{compose_message(mail, message_id, rfc2822_date(std::time(nullptr)))};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(Status::unavailable("libcurl could not be started"));
  // "tls" selects smtps, encrypted from the first byte; other values start as smtp. libcurl sends
  // the URL's path as the client name in its EHLO greeting.
  const std::string url = (transport.security == "tls" ? "smtps://" : "smtp://") + transport.host +
                          ":" + std::to_string(transport.port) + "/" + domain_of(mail.from_email);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
      curl_slist_append(nullptr, ("<" + one_line(mail.to) + ">").c_str()), curl_slist_free_all);
  std::vector<std::string> replies;
  const std::string from = "<" + one_line(mail.from_email) + ">";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, rather than go on
  // unencrypted. Any security value except "plain" lands here, including an empty one.
  curl_easy_setopt(handle, CURLOPT_USE_SSL,
                   transport.security == "plain" ? static_cast<long>(CURLUSESSL_NONE)
                                                 : static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (transport.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, transport.ca_file->c_str());
  if (!transport.username.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, transport.username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, transport.password.c_str());
    curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS,
                     transport.auth_method == "login" ? "AUTH=LOGIN" : "AUTH=PLAIN");
  }
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_upload);
  // curl stores just the pointer, so upload has to stay in place until curl_easy_perform returns.
  curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
  // Without upload mode libcurl would not send the message; with recipients set it would issue a
  // VRFY command instead.
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transport.timeout.count()));
  // The whole transfer may take four times the connect limit: 15 s to connect gives 60 s in total.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(transport.timeout.count() * 4));
  // curl calls the debug callback only in verbose mode; without this, replies would stay empty.
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, record_reply);
  curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &replies);
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    std::string message = "SMTP delivery to " + transport.host + ":" +
                          std::to_string(transport.port) + " failed: " + curl_easy_strerror(code);
    if (!replies.empty()) message += ". The server answered: " + last_replies(replies, 2);
    return fail(Status::unavailable(message));
  }
  return DeliveryReceipt{message_id, replies.empty() ? "" : replies.back(),
                         server::now_iso8601()};
}

}  // namespace korvane::runner
