#include "ai/chat_prompt.hpp"

#include <fmt/format.h>

#include "ai/reply_fields.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t context_text_limit = 200;
constexpr int resumes_listed = 12;

std::string short_text(const json& object, std::string_view key) {
  return truncate_utf8(collapse_spaces(reply_fields::text_at(object, key)), context_text_limit);
}

std::string brand_text(const json& record, std::string_view key, std::string_view fallback) {
  const json* brand = reply_fields::member(record, "brandSettings");
  auto text = brand != nullptr ? short_text(*brand, key) : std::string();
  return text.empty() ? std::string(fallback) : text;
}

Result<std::string> workspace_facts(Connection& connection) {
  auto counts = connection.prepare(
      "SELECT (SELECT count(*) FROM resumes), (SELECT count(*) FROM saved_jobs), "
      "(SELECT count(*) FROM job_applications), (SELECT count(*) FROM interview_sessions), "
      "(SELECT count(*) FROM portfolio_projects), (SELECT count(*) FROM cover_letters)");
  if (!counts) return fail(counts.error());
  if (auto row = counts->step(); !row) return fail(row.error());
  std::string facts = fmt::format(
      "The workspace holds {} resume(s), {} saved job(s), {} job application(s), {} interview "
      "practice session(s), {} portfolio project(s) and {} cover letter(s).",
      counts->integer(0), counts->integer(1), counts->integer(2), counts->integer(3),
      counts->integer(4), counts->integer(5));

  auto resumes = connection.prepare(
      "SELECT id, CASE WHEN name <> '' THEN name ELSE 'Resume' END, is_default FROM resumes "
      "ORDER BY is_default DESC, updated_at DESC LIMIT ?1");
  if (!resumes) return fail(resumes.error());
  resumes->bind(1, resumes_listed);
  std::string listed;
  while (true) {
    auto row = resumes->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    listed += fmt::format("\n- {} (id {}){}", truncate_utf8(resumes->text(1), context_text_limit),
                          resumes->text(0), resumes->integer(2) != 0 ? ", the default" : "");
  }
  if (!listed.empty()) facts += "\nThe user's resumes:" + listed;
  return facts;
}

// The job or studio the user is looking at, described from the workspace's own records.
Result<std::string> focus_facts(Connection& connection, const ChatContext& context) {
  if (context.entity_type == "job" && !context.entity_id.empty()) {
    auto job = connection.prepare("SELECT title, company, coalesce(url, '') FROM jobs WHERE id = ?1");
    if (!job) return fail(job.error());
    job->bind(1, context.entity_id);
    auto row = job->step();
    if (!row) return fail(row.error());
    if (*row) {
      return fmt::format("The user is looking at the job \"{}\" at {} (job id {}{}).",
                         job->text(0), job->text(1), context.entity_id,
                         job->text(2).empty() ? "" : ", address " + job->text(2));
    }
  }
  if (context.entity_type.empty()) return std::string();
  const auto& name = context.entity_label.empty() ? context.entity_id : context.entity_label;
  return fmt::format("The user is looking at the {} \"{}\".", context.entity_type, name);
}

}  // namespace

ChatContext read_chat_context(const json& context) {
  ChatContext read;
  read.source = short_text(context, "source");
  read.domain = short_text(context, "domain");
  if (const json* route = reply_fields::member(context, "route")) read.path = short_text(*route, "path");
  if (const json* entity = reply_fields::member(context, "entity")) {
    read.entity_type = short_text(*entity, "type");
    read.entity_id = short_text(*entity, "id");
    read.entity_label = short_text(*entity, "label");
  }
  return read;
}

Result<std::string> chat_system_prompt(Connection& connection, const json& settings_record,
                                       const std::optional<ChatContext>& context) {
  const auto brand = brand_text(settings_record, "name", "Korvane");
  const auto assistant = brand_text(settings_record, "assistantName", "Kor");
  std::string prompt = fmt::format(
      "You are {}, the career assistant in {}, a workspace for people looking for work in the "
      "game industry. You help with resumes, cover letters, portfolios, interview practice, "
      "skills, studios, job search and job-search automation. Answer in the user's language, "
      "concretely and briefly; ask when something you need is missing.",
      assistant, brand);
  auto facts = workspace_facts(connection);
  if (!facts) return fail(facts.error());
  prompt += "\n\n" + *facts;
  if (context) {
    if (!context->domain.empty() && context->domain != "general") {
      prompt += fmt::format("\nThe user is in the {} area of the workspace.", context->domain);
    }
    auto focus = focus_facts(connection, *context);
    if (!focus) return fail(focus.error());
    if (!focus->empty()) prompt += "\n" + *focus;
  }
  prompt +=
      "\n\nYou can start an automated job application, but only when the user asks you to apply "
      "to one specific job for them and you know both the job's web address and which of their "
      "resumes to use (by its id above). Then end your reply with this JSON object on its own "
      "line: {\"action\":\"job_apply\",\"jobUrl\":\"<job address>\",\"resumeId\":\"<resume "
      "id>\"}, adding \"jobId\" when the job has an id here. When anything is missing, ask for "
      "it instead. Never write that object in any other case, not even as an example.";
  return prompt;
}

}  // namespace korvane::server
