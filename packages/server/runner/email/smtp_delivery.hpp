#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::runner {

struct SmtpTransport {
  std::string host;
  int port = 587;
  std::string security = "starttls";  // tls (implicit), starttls, plain
  std::string username;               // empty: no authentication
  std::string password;
  std::string auth_method = "plain";  // plain, login
  std::chrono::seconds timeout{15};
  std::optional<std::string> ca_file;  // a private CA to trust beside the system's
};

struct OutgoingMail {
  std::string from_email;
  std::string from_name;
  std::string to;
  std::string subject;
  std::string body;  // plain text
};

struct DeliveryReceipt {
  std::string message_id;    // the Message-ID header sent, without angle brackets
  std::string server_reply;  // the server's last answer (250 …)
  std::string delivered_at;  // ISO-8601
};

// The message as sent: headers (From, To, Subject, Date, Message-ID, MIME) and the body in
// base64. Header values lose line breaks, so no input can add a header.
std::string compose_message(const OutgoingMail& mail, const std::string& message_id,
                            const std::string& date);

// Delivers one message over SMTP (libcurl): STARTTLS or implicit TLS with the peer verified,
// or plain TCP — which never carries a password except to this computer. A failure names what
// failed and the server's own answer; it never contains the password.
server::Result<DeliveryReceipt> deliver(const SmtpTransport& transport, const OutgoingMail& mail);

}  // namespace korvane::runner
