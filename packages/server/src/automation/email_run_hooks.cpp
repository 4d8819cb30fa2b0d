/*
 * Supports e-mail runs on the server side: it plans the run, drafts the reply through the AI when
 * the runner asks, and passes the runner's result on. Planning checks and hands over the SMTP
 * transport only when the run is to deliver its reply, so a draft alone needs no mail settings.
 * Drafting builds a chat request from the run's input and the stored profile, then strips what the
 * model wrapped around the reply. An empty reply counts as a failure.
 */
#include "automation/email_run_hooks.hpp"

#include "ai/ai_service.hpp"
#include "automation/automation_settings.hpp"
#include "core/text.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The AI can be a local model on a laptop: drafting may take minutes.
constexpr std::chrono::seconds draft_allowance{240};

// A missing key, a value that is not text and a blank text all give "", so callers test only for
// empty.
std::string text_of(const json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? trim(found->get<std::string>()) : "";
}

// An absent or unknown tone falls through to the professional one.
std::string tone_guidance(const std::string& tone) {
  if (tone == "friendly") return "warm and friendly, still professional";
  if (tone == "concise") return "brief and to the point: a few short sentences";
  return "professional and courteous";
}

}  // namespace

ChatRequest email_reply_request(const json& input, const json& profile) {
  std::string about;
  for (const auto& [key, label] : {std::pair{"name", "Name"},
                                   {"currentRole", "Current role"},
                                   {"currentCompany", "Current company"},
                                   {"location", "Location"}}) {
    if (auto value = text_of(profile, key); !value.empty()) about += label + std::string(": ") + value + "\n";
  }
  ChatRequest request;
  request.temperature = 0.4;
  request.max_tokens = 900;
  request.messages.push_back(
      {"system",
       "You write replies to e-mails that a job seeker in the game industry received. Answer "
       "with the body of the reply only: no subject line, no notes to the user, no "
       "placeholders in brackets. Never invent facts the message and the sender's details do "
       "not give (dates, times, numbers, names, commitments); where a fact is missing, reply "
       "without it or ask for it. Sign with the sender's name when it is known. Tone: " +
           tone_guidance(text_of(input, "tone")) + "."});
  // Subject and message are sent even when empty; the sender and the profile lines appear only
  // when they hold something, so the model sees no blank labels.
  std::string prompt = "Subject: " + text_of(input, "subject") + "\n";
  if (auto sender = text_of(input, "sender"); !sender.empty()) prompt += "From: " + sender + "\n";
  prompt += "\nMessage:\n" + text_of(input, "message") + "\n";
  if (!about.empty()) prompt += "\nAbout me (the one replying):\n" + about;
  request.messages.push_back({"user", prompt});
  return request;
}

// The order matters, as each step exposes the next. A fenced reply holding "Subject: Re: Role" and
// then a quoted "Thank you." loses its fence first, then the subject line, then the quotes, and
// leaves Thank you. with nothing around it.
std::string clean_reply(std::string_view reply) {
  std::string text = trim(reply);
  if (text.starts_with("```")) {
    const auto first_newline = text.find('\n');
    // The whole first line goes, with any language tag after the fence. Without a closing fence
    // the rest is kept.
    text = first_newline == std::string::npos ? "" : text.substr(first_newline + 1);
    if (const auto fence = text.rfind("```"); fence != std::string::npos) text.erase(fence);
    text = trim(text);
  }
  if (to_lower(text).starts_with("subject:")) {
    const auto newline = text.find('\n');
    text = newline == std::string::npos ? "" : trim(text.substr(newline + 1));
  }
  // The size check stops a lone quote mark from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = trim(text.substr(1, text.size() - 2));
  }
  return text;
}

Result<RunPlan> EmailRunHooks::prepare(const RunInfo& run) {
  RunPlan plan{.timeout = draft_allowance};
  if (!run.input.value("deliverAfterGeneration", false)) return plan;
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto transport = email_transport_from(*stored);
  auto password = services_.settings.credential("emailTransportPassword");
  if (!password) return fail(password.error());
  // Only whether a password exists is passed to the check. It runs before any drafting, so a run
  // that could not deliver fails without waiting for the AI.
  if (auto problem = email_transport_problem(transport, password->has_value())) {
    return fail(Status::invalid(
        "Configure email delivery in Settings before sending replies automatically: " +
        *problem + "."));
  }
  json smtp{{"host", transport.host},
            {"port", transport.port},
            {"security", transport.security},
            {"username", transport.username},
            {"password", password->value_or("")},
            {"authMethod", transport.auth_method},
            {"fromEmail", transport.from_email},
            {"fromName", transport.from_name},
            {"timeoutSeconds", transport.connection_timeout_seconds}};
  if (services_.smtp_ca_file) smtp["caFile"] = services_.smtp_ca_file->string();
  plan.context["smtp"] = std::move(smtp);
  // Delivery time is added to the drafting time: a connection timeout of 30 seconds gives 240 +
  // 150 = 390 seconds.
  plan.timeout += std::chrono::seconds(transport.connection_timeout_seconds * 5);
  return plan;
}

Result<json> EmailRunHooks::serve(const RunInfo& run, const ServiceRequest& request) {
  if (request.service != "email.draft") {
    return fail(Status::invalid("E-mail runs offer no service " + request.service));
  }
  auto profile = services_.database.read([](Connection& connection) {
    return load_document(connection, DocumentTable::user_profile);
  });
  if (!profile) return fail(profile.error());
  auto reply = services_.ai.complete("emailResponse", email_reply_request(run.input, profile->data));
  if (!reply) return fail(reply.error());
  auto text = clean_reply(reply->text);
  // A reply that was only a subject line or an empty fence ends up empty here and must not go out
  // as a draft.
  if (text.empty()) {
    return fail(Status::unavailable(reply->provider + " answered with an empty reply"));
  }
  return json{{"reply", text}, {"provider", reply->provider}, {"model", reply->model}};
}

// Nothing is recorded for e-mail runs; the runner's result is the final one.
Result<json> EmailRunHooks::complete(const RunInfo&, json result, const ProgressSink&) {
  return result;
}

}  // namespace korvane::server
