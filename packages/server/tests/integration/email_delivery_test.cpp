/*
 * Drafts email replies with a fake AI provider and delivers them to a local SMTP server over
 * STARTTLS, checking what arrives and what the server records. The fixture creates a certificate,
 * starts the SMTP process with it, then starts the server with the same certificate as its CA file
 * and stores the model and password settings. Tests choose a transport with configure() and ask
 * for a reply with respond(). Accepted messages come back as JSON lines on the SMTP process's
 * output, and recorded runs are read through the API.
 */
#include <cstdlib>

#include "support/fake_provider.hpp"
#include "support/line_process.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// The same value is given to the SMTP process and to the server's settings, and is then searched
// for in responses. It has to stay distinctive, or an unrelated text could match it.
const std::string smtp_password = "s3cret-pass-never-echoed";
const std::string drafted = "Hi Sam,\n\nThank you for the update. Tuesday works well for me.\n\nBest,\nAda";

// Collects 6 bits per character and emits a byte as soon as 8 are there. For "SGk=", S and G (18
// and 6) give 1158 with 12 bits, and 1158 >> 4 is 72, 'H'; k (36) then completes 'i', and the 2
// bits left over are dropped.
std::string decode_base64(std::string_view text) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto value = alphabet.find(c);
    // Characters outside the alphabet are skipped, which covers both the line breaks of a mail
    // body and the '=' padding.
    if (value == std::string_view::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The buffer is not cleared between bytes. Old bits shift out at the top of the unsigned
      // value, and the mask keeps just the newest 8.
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// An AI that drafts the same reply, in a fenced block with a subject line as small models do.
FixtureAnswer drafting_model(const FixtureRequest&) {
  // The tests compare the reply with the drafted text alone, so the server has to strip the fence
  // and the subject line added here.
  const json reply{{"choices",
                    {{{"message",
                       {{"role", "assistant"},
                        {"content", "```\nSubject: Re: Interview\n" + drafted + "\n```"}}}}}},
                   {"usage", {{"prompt_tokens", 120}, {"completion_tokens", 40}}}};
  return {.body = reply.dump()};
}

// The order in SetUp matters: the certificate must exist before either process uses it, and the
// SMTP port must be known before configure() can be called. No transport is configured here, so a
// test that wants delivery has to do that itself.
class EmailDeliveryTest : public ServerTest {
 protected:
  void SetUp() override {
    const auto cert = (temp.path() / "cert.pem").string();
    const auto key_file = (temp.path() / "key.pem").string();
    const auto command = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost "
                         "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -days 1 -keyout " +
                         key_file + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    smtp = std::make_unique<LineProcess>(std::vector<std::string>{
        "/usr/bin/python3", KORVANE_TEST_SUPPORT_DIR "/smtp_server.py", cert, key_file, "ada",
        smtp_password});
    // Waiting for this line makes sure the SMTP process is ready before it is used. It also
    // carries the port: "listening " is 10 characters long, so "listening 40123" yields 40123.
    const auto listening = smtp->read_line();
    ASSERT_TRUE(listening && listening->starts_with("listening ")) << listening.value_or("(nothing)");
    smtp_port = std::stoi(listening->substr(10));
    start_server({{"KOR_SMTP_CA_FILE", cert}});
    key = mint_key();
    // The password is stored through the api-keys route, apart from the other transport settings,
    // so configure() does not have to send it.
    ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                      {{"localModelEndpoint", model.base_url()},
                       {"localModelName", "mail-model"},
                       {"emailTransportPassword", smtp_password}})
                  .status,
              200);
  }

  HttpResult configure(const std::string& auth_method) {
    return send_as(key, "PUT", "/api/settings",
                   {{"emailTransportSettings",
                     {{"host", "127.0.0.1"},
                      {"port", smtp_port},
                      {"security", "starttls"},
                      {"username", "ada"},
                      {"fromEmail", "ada@korvane.test"},
                      {"fromName", "Ada Lovelace"},
                      {"authMethod", auth_method},
                      {"connectionTimeoutSeconds", 10}}}});
  }

  // With deliver set to false the reply is just drafted, and the recipient may then be empty.
  HttpResult respond(const std::string& recipient, bool deliver = true) {
    return send_as(key, "POST", "/api/automation/email-response",
                   {{"subject", "Interview follow-up"},
                    {"message", "Hi Ada, could we move the interview to Tuesday at 10?"},
                    {"tone", "friendly"},
                    {"sender", "Sam <sam@studio.test>"},
                    {"recipientEmail", recipient},
                    {"deliverAfterGeneration", deliver}});
  }

  // Everything the server keeps or says about a run must be free of the password.
  void expect_no_password(const std::string& run_id) {
    // The first two paths are std::string, so the last one is wrapped to match; a braced list in a
    // range-for needs one common type.
    for (const auto& path : {"/api/automation/runs/" + run_id, "/api/automation/runs/" + run_id + "/events",
                             std::string("/api/settings")}) {
      // Searching the raw body covers all fields at once, whatever their names or nesting.
      const auto body = get_as(key, path).body;
      EXPECT_EQ(body.find(smtp_password), std::string::npos) << path;
    }
  }

  // Built together with the fixture, before SetUp runs, so its base URL is ready when the settings
  // are stored.
  FakeProvider model{drafting_model};
  std::unique_ptr<LineProcess> smtp;
  int smtp_port = 0;
  std::string key;
};

TEST_F(EmailDeliveryTest, DraftsWithTheToneAndDeliversOverStartTls) {
  // Both ways of authenticating must lead to the same delivered message, so the whole exchange is
  // repeated for each.
  for (const char* method : {"plain", "login"}) {
    ASSERT_EQ(configure(method).status, 200);
    const auto answer = respond("sam@studio.test");
    ASSERT_EQ(answer.status, 200) << method << " " << answer.body;
    const auto reply = answer.json();
    EXPECT_EQ(reply["delivered"], true);
    EXPECT_EQ(reply["reply"], drafted);
    EXPECT_EQ(reply["provider"], "local");
    EXPECT_EQ(reply["model"], "mail-model");
    EXPECT_EQ(reply["recipientEmail"], "sam@studio.test");
    ASSERT_TRUE(reply["messageId"].is_string());

    // One line is read per delivery, which keeps the output in step with the loop: a line left
    // unread would be taken for the next round's message.
    const auto line = smtp->read_line();
    ASSERT_TRUE(line.has_value()) << method;
    const auto message = json::parse(*line);
    EXPECT_EQ(message["to"], json({"sam@studio.test"}));
    EXPECT_EQ(message["from"], "ada@korvane.test");
    EXPECT_EQ(message["tls"], true);
    const std::string content = message["content"];
    // The subject comes from the request with "Re: " in front, not from the shorter "Re:
    // Interview" that the model wrote.
    EXPECT_NE(content.find("Subject: Re: Interview follow-up"), std::string::npos) << content;
    EXPECT_NE(content.find("From: \"Ada Lovelace\" <ada@korvane.test>"), std::string::npos);
    EXPECT_NE(content.find("Message-ID: <" + reply["messageId"].get<std::string>() + ">"),
              std::string::npos);
    // The first blank line ends the headers. Adding 4 steps over its "\r\n\r\n", and what remains
    // is the base64 body.
    EXPECT_EQ(decode_base64(content.substr(content.find("\r\n\r\n") + 4)), drafted);

    const auto run = get_as(key, "/api/automation/runs/" + reply["runId"].get<std::string>()).json();
    EXPECT_EQ(run["type"], "email");
    EXPECT_EQ(run["status"], "success");
    EXPECT_EQ(run["output"]["messageId"], reply["messageId"]);
    expect_no_password(reply["runId"]);
  }
  // The AI was asked in the tone chosen, about the message received.
  const auto request = json::parse(model.requests().front().body);
  EXPECT_NE(request["messages"][0]["content"].get<std::string>().find("warm and friendly"),
            std::string::npos);
  EXPECT_NE(request["messages"][1]["content"].get<std::string>().find("Tuesday at 10"),
            std::string::npos);
}

TEST_F(EmailDeliveryTest, DeliveryFailuresQuoteTheServerAndKeepTheDraft) {
  ASSERT_EQ(configure("plain").status, 200);
  // The SMTP process turns this address down with a 550, so the failure comes after the draft was
  // made and after the login.
  const auto refused = respond("reject@studio.test");
  EXPECT_EQ(refused.status, 503);
  const auto message = refused.json()["message"].get<std::string>();
  EXPECT_NE(message.find("550"), std::string::npos) << message;
  EXPECT_NE(message.find("Recipient address rejected"), std::string::npos) << message;
  EXPECT_NE(message.find("drafted reply is kept"), std::string::npos) << message;
  EXPECT_EQ(message.find(smtp_password), std::string::npos);

  // The failed delivery still leaves one run, marked as an error, from which the drafted text can
  // be recovered.
  const auto runs = get_as(key, "/api/automation/runs?type=email").json();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["status"], "error");
  EXPECT_EQ(runs[0]["output"]["reply"], drafted);
  EXPECT_EQ(runs[0]["output"]["delivered"], false);
  expect_no_password(runs[0]["id"]);

  // Replaces just the stored password. The transport set up above stays in place, so the next
  // failure is the 535 of a refused login.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys", {{"emailTransportPassword", "wrong"}}).status, 200);
  const auto unauthenticated = respond("sam@studio.test");
  EXPECT_EQ(unauthenticated.status, 503);
  EXPECT_NE(unauthenticated.json()["message"].get<std::string>().find("535"), std::string::npos)
      << unauthenticated.body;
}

TEST_F(EmailDeliveryTest, NoPasswordGoesOutWithoutEncryption) {
  // A password over plain TCP would cross the network readable: refused before connecting.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings", {{"emailTransportSettings", {{"host", "localhost.test"},
                                                                              {"port", smtp_port},
                                                                              {"security", "plain"},
                                                                              {"username", "ada"},
                                                                              {"fromEmail", "ada@korvane.test"}}}})
                .status,
            200);
  const auto answer = respond("sam@studio.test");
  EXPECT_EQ(answer.status, 503);
  EXPECT_NE(answer.json()["message"].get<std::string>().find("unencrypted"), std::string::npos)
      << answer.body;
}

TEST_F(EmailDeliveryTest, DraftingAloneNeedsNoTransport) {
  // Nothing in SetUp configured a transport, so success here shows that drafting does not depend
  // on one.
  const auto answer = respond("", false);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["delivered"], false);
  EXPECT_EQ(answer.json()["reply"], drafted);
  // The field is null when nothing was sent, so a caller can tell a draft from a delivered
  // message.
  EXPECT_TRUE(answer.json()["messageId"].is_null());
  // Delivery without a complete transport is refused before anything is drafted.
  const auto refused = respond("sam@studio.test");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.json()["message"].get<std::string>().find("Configure email delivery"), std::string::npos)
      << refused.body;
}

}  // namespace
}  // namespace korvane::server::testing
