/*
 * Runs one e-mail job: has a reply drafted, optionally sends it, and reports progress and one
 * final result through the run's events. The same JSON output is built after the draft and then
 * amended by whichever path follows: no delivery, failed delivery or success. A failed draft ends
 * the run with an error event and a failing exit code, whereas a failed delivery still returns
 * exit_ok with success set to false, so the drafted reply is not lost.
 */
#include "email/email_run.hpp"

#include "core/text.hpp"
#include "email/smtp_delivery.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;

// A missing key, a null and a value of another type all give "", so callers need no checks of
// their own.
std::string text_of(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// A missing security or authMethod replaces the struct's default with "". deliver treats that like
// "starttls" and "plain", because it tests just for "tls", "plain" and "login".
SmtpTransport transport_from(const json& smtp) {
  SmtpTransport transport;
  transport.host = text_of(smtp, "host");
  // The default covers a missing key only; a present value that is not a number makes value()
  // throw.
  transport.port = smtp.value("port", 587);
  transport.security = text_of(smtp, "security");
  transport.username = text_of(smtp, "username");
  transport.password = text_of(smtp, "password");
  transport.auth_method = text_of(smtp, "authMethod");
  transport.timeout = std::chrono::seconds(smtp.value("timeoutSeconds", 15));
  if (auto ca = text_of(smtp, "caFile"); !ca.empty()) transport.ca_file = ca;
  return transport;
}

// "Re: " once, however the original subject started.
std::string reply_subject(const std::string& subject) {
  // Lower case serves the comparison alone: "RE: Offer" is kept as it is, while "Offer" becomes
  // "Re: Offer".
  const auto lowered = server::to_lower(server::trim(subject));
  return lowered.starts_with("re:") ? server::trim(subject) : "Re: " + server::trim(subject);
}

}  // namespace

int run_email(RunContext& run) {
  const auto& input = run.request.input;
  const bool deliver_after = input.value("deliverAfterGeneration", false);
  const std::int64_t total = deliver_after ? 2 : 1;
  StepLog steps;
  run.events.progress({.action = "email.draft",
                       .message = "Drafting the reply with the AI",
                       .step = 0,
                       .total_steps = total});
  auto draft = run.services.call("email.draft", json::object());
  if (!draft) {
    run.events.error("AUTOMATION_RUNTIME_ERROR", draft.error().message());
    return exit_run_failed;
  }
  steps.ok("email.draft", "Reply drafted by " + text_of(*draft, "provider"));
  // Starts out as an undelivered result; the delivery fields are overwritten after a successful
  // send.
  json output{{"success", true},
              {"reply", text_of(*draft, "reply")},
              {"provider", text_of(*draft, "provider")},
              {"model", text_of(*draft, "model")},
              {"subject", reply_subject(text_of(input, "subject"))},
              {"tone", text_of(input, "tone")},
              {"delivered", false},
              {"recipientEmail", input.contains("recipientEmail") ? input["recipientEmail"] : json()},
              {"deliveredAt", nullptr},
              {"messageId", nullptr}};
  run.events.progress({.action = "email.draft",
                       .message = "Reply drafted",
                       .step = 1,
                       .total_steps = total});
  if (!deliver_after) {
    steps.skipped("email.deliver", "Delivery was not requested");
    // Copied in after the last step is logged, since later entries would not appear in the output.
    output["steps"] = steps.steps();
    run.events.result(output);
    return exit_ok;
  }

  const auto& context = run.request.context;
  // Without SMTP settings this is an empty object; the host is then empty and deliver refuses it,
  // which ends in the failure branch below.
  const auto smtp = context.value("smtp", json::object());
  run.events.progress({.action = "email.deliver",
                       .message = "Delivering to " + text_of(input, "recipientEmail"),
                       .step = 1,
                       .total_steps = total});
  // Subject and body come from the output, so the mail sent and the result reported have the same
  // text.
  auto receipt = deliver(transport_from(smtp), {.from_email = text_of(smtp, "fromEmail"),
                                               .from_name = text_of(smtp, "fromName"),
                                               .to = text_of(input, "recipientEmail"),
                                               .subject = output["subject"],
                                               .body = output["reply"]});
  if (!receipt) {
    steps.error("email.deliver", receipt.error().message());
    output["success"] = false;
    output["error"] = server::truncate_utf8(receipt.error().message(), 2000);
    output["steps"] = steps.steps();
    run.events.result(output);
    return exit_ok;
  }
  steps.ok("email.deliver", receipt->server_reply);
  output["delivered"] = true;
  output["deliveredAt"] = receipt->delivered_at;
  output["messageId"] = receipt->message_id;
  output["serverReply"] = receipt->server_reply;
  output["steps"] = steps.steps();
  run.events.result(output);
  return exit_ok;
}

}  // namespace korvane::runner
