#include "automation/run_requests.hpp"

#include <algorithm>

#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 3> tones{"professional", "friendly", "concise"};

// Reads runAt and records it in the input, where the run's history shows it.
Outcome take_schedule(const JsonFields& fields, RunRequestBody& request, SystemTime now) {
  auto text = fields.required_text("runAt", 64);
  if (!text) return fail(text.error());
  const auto at = parse_timestamp(*text);
  if (!at) return fail(Status::invalid("runAt must be an ISO-8601 date and time"));
  if (*at <= now) return fail(Status::invalid("runAt must lie in the future"));
  request.run_at = *at;
  request.start.input["schedule"] = {{"runAt", iso8601(*at)}};
  return {};
}

Result<RunRequestBody> checked(const json& body, std::string type,
                               std::span<const std::string_view> keys, bool scheduled,
                               SystemTime now,
                               const std::function<Outcome(const JsonFields&, json&)>& read) {
  if (!body.is_object()) return fail(Status::invalid("The body must be a JSON object"));
  JsonFields fields(body);
  std::vector<std::string_view> allowed(keys.begin(), keys.end());
  if (scheduled) allowed.push_back("runAt");
  if (auto known = fields.only(allowed); !known) return fail(known.error());
  RunRequestBody request{.start = {.type = std::move(type)}};
  if (auto done = read(fields, request.start.input); !done) return fail(done.error());
  if (scheduled) {
    if (auto done = take_schedule(fields, request, now); !done) return fail(done.error());
  }
  return request;
}

Outcome optional_text(const JsonFields& fields, json& input, std::string_view key,
                      std::size_t max) {
  auto text = fields.text(key, max);
  if (!text) return fail(text.error());
  if (*text && !trim(**text).empty()) input[std::string(key)] = trim(**text);
  return {};
}

}  // namespace

std::optional<std::string> portal_of_target(std::string_view target) {
  if (!target.starts_with("jobs_")) return std::nullopt;
  return std::string(target.substr(5));
}

bool has_web_host(std::string_view text) { return !url_host(text).empty(); }

std::string url_host(std::string_view url) {
  const auto lowered = to_lower(trim(url));
  const std::size_t start = lowered.starts_with("https://")  ? 8
                            : lowered.starts_with("http://") ? 7
                                                             : 0;
  if (start == 0 || lowered.find_first_of(" \t\r\n") != std::string::npos) return "";
  auto authority = lowered.substr(start, lowered.find_first_of("/?#", start) - start);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    return close == std::string::npos ? "" : authority.substr(0, close + 1);
  }
  authority = authority.substr(0, authority.find(':'));
  if (authority.starts_with("www.")) authority.erase(0, 4);
  return authority;
}

Result<RunRequestBody> job_apply_request(const json& body, bool scheduled, SystemTime now) {
  static constexpr std::array<std::string_view, 4> keys{"jobUrl", "resumeId", "coverLetterId",
                                                        "jobId"};
  auto request = checked(body, "job_apply", keys, scheduled, now,
                         [](const JsonFields& fields, json& input) -> Outcome {
                           auto url = fields.required_text("jobUrl", 2000);
                           if (!url) return fail(url.error());
                           if (!has_web_host(*url)) {
                             return fail(Status::invalid("jobUrl must be an http or https URL"));
                           }
                           input["jobUrl"] = *url;
                           auto resume = fields.required_text("resumeId", 120);
                           if (!resume) return fail(resume.error());
                           input["resumeId"] = *resume;
                           if (auto done = optional_text(fields, input, "coverLetterId", 120);
                               !done) {
                             return done;
                           }
                           return optional_text(fields, input, "jobId", 120);
                         });
  if (request && request->start.input.contains("jobId")) {
    request->start.job_id = request->start.input["jobId"].get<std::string>();
  }
  return request;
}

Result<RunRequestBody> email_request(const json& body, bool scheduled, SystemTime now) {
  static constexpr std::array<std::string_view, 6> keys{
      "subject", "message", "tone", "sender", "recipientEmail", "deliverAfterGeneration"};
  return checked(body, "email", keys, scheduled, now,
                 [](const JsonFields& fields, json& input) -> Outcome {
                   auto subject = fields.required_text("subject", 300);
                   if (!subject) return fail(subject.error());
                   input["subject"] = *subject;
                   auto message = fields.required_text("message", 20000);
                   if (!message) return fail(message.error());
                   input["message"] = *message;
                   auto tone = fields.one_of("tone", tones);
                   if (!tone) return fail(tone.error());
                   input["tone"] = tone->value_or("professional");
                   if (auto done = optional_text(fields, input, "sender", 320); !done) return done;
                   auto recipient = fields.text("recipientEmail", 320);
                   if (!recipient) return fail(recipient.error());
                   if (*recipient && !trim(**recipient).empty()) {
                     if (!is_email_address(trim(**recipient))) {
                       return fail(Status::invalid(
                           "recipientEmail must be a valid e-mail address"));
                     }
                     input["recipientEmail"] = trim(**recipient);
                   }
                   auto deliver = fields.boolean("deliverAfterGeneration");
                   if (!deliver) return fail(deliver.error());
                   input["deliverAfterGeneration"] = deliver->value_or(false);
                   if (input["deliverAfterGeneration"] == true &&
                       !input.contains("recipientEmail")) {
                     return fail(Status::invalid("Enter a valid delivery recipient email address."));
                   }
                   return {};
                 });
}

Result<RunRequestBody> scrape_request(const json& body, bool scheduled, SystemTime now) {
  static constexpr std::array<std::string_view, 1> keys{"target"};
  return checked(body, "scrape", keys, scheduled, now,
                 [](const JsonFields& fields, json& input) -> Outcome {
                   auto target = fields.one_of("target", scrape_targets);
                   if (!target) return fail(target.error());
                   if (!*target) return fail(Status::invalid("target is required"));
                   input["target"] = **target;
                   return {};
                 });
}

}  // namespace korvane::server
