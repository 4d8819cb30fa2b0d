#include "cover_letters/cover_letter_ai.hpp"

#include <chrono>

#include "ai/structured_reply.hpp"
#include "core/clock.hpp"
#include "core/json_shape.hpp"
#include "core/text.hpp"
#include "cover_letters/cover_letter_store.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_store.hpp"
#include "resumes/contact_details.hpp"
#include "resumes/resume_store.hpp"
#include "storage/database.hpp"
#include "studios/studio_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t context_chars = 3000;

const json& letter_shape() {
  static const json section{{"type", "string"}, {"minLength", 20}, {"maxLength", 4000}};
  static const json shape{{"type", "object"},
                          {"required", {"content"}},
                          {"properties",
                           {{"content",
                             {{"type", "object"},
                              {"required", {"introduction", "body", "conclusion"}},
                              {"properties",
                               {{"opening", shapes::text(300)},
                                {"introduction", section},
                                {"body", section},
                                {"conclusion", section},
                                {"signature", shapes::text(300)}}}}}}}};
  return shape;
}

std::string text_of(const json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string()
             ? object[key].get<std::string>()
             : std::string();
}

// What the model reads about the candidate, the job and the studio.
struct LetterContext {
  json candidate;  // resume content, else profile facts
  json sender;     // contact details for the letter
  json job = json::object();
  json studio = json::object();
};

json resume_facts(const json& resume) {
  json facts = json::object();
  for (const char* key : {"summary", "experience", "skills", "projects", "education",
                          "gamingExperience"}) {
    if (resume.contains(key)) facts[key] = resume[key];
  }
  facts["name"] = text_of(resume["personalInfo"], "name");
  return facts;
}

Result<LetterContext> load_context(Connection& connection, const json& request) {
  LetterContext context;
  if (const auto resume_id = text_of(request, "resumeId"); !resume_id.empty()) {
    auto resume = find_resume(connection, resume_id);
    if (!resume) return fail(resume.error());
    if (!*resume) return fail(Status::not_found("Resume not found"));
    context.candidate = resume_facts(**resume);
    context.sender = (**resume)["personalInfo"];
  } else {
    auto person = profile_contact_details(connection);
    if (!person) return fail(person.error());
    context.sender = *person;
    context.candidate = {{"name", text_of(*person, "name")}};
  }
  if (const auto job_id = text_of(request, "jobId"); !job_id.empty()) {
    auto jobs = job_records(connection, {job_id});
    if (!jobs) return fail(jobs.error());
    if (jobs->empty()) return fail(Status::not_found("Job not found"));
    const json& job = jobs->front();
    context.job = {{"title", job.value("title", "")}, {"company", job.value("company", "")}};
    if (job.contains("description") && job["description"].is_string()) {
      context.job["description"] =
          truncate_utf8(job["description"].get<std::string>(), context_chars);
    }
  }
  if (request.contains("jobInfo") && request["jobInfo"].is_object()) {
    for (const auto& [key, value] : request["jobInfo"].items()) {
      context.job[key] = value.is_string() ? json(truncate_utf8(value.get<std::string>(),
                                                                context_chars))
                                           : value;
    }
  }
  if (const auto studio_id = text_of(request, "studioId"); !studio_id.empty()) {
    auto studio = find_studio(connection, studio_id);
    if (!studio) return fail(studio.error());
    if (!*studio) return fail(Status::not_found("Studio not found"));
    for (const char* key : {"name", "type", "location", "description", "games", "culture"}) {
      if ((*studio)->contains(key)) context.studio[key] = (**studio)[key];
    }
  }
  return context;
}

ChatRequest letter_prompt(const json& request, const LetterContext& context) {
  const auto tone = text_of(request, "tone");
  std::string user = "Write a cover letter for the position " + text_of(request, "position") +
                     " at " + text_of(request, "company") + ", in the " +
                     request.value("template", std::string("professional")) + " style" +
                     (tone.empty() ? "" : " with a " + tone + " tone") +
                     ". Sections: introduction (why this role at this studio), body (the "
                     "candidate's most relevant experience and skills for it), conclusion "
                     "(a confident close with a call to action); opening is the salutation "
                     "and signature the sign-off with the candidate's name, when known.\n"
                     "Candidate:\n" +
                     context.candidate.dump();
  if (!context.job.empty()) user += "\nJob:\n" + context.job.dump();
  if (!context.studio.empty()) user += "\nStudio:\n" + context.studio.dump();
  ChatRequest prompt;
  prompt.temperature = 0.5;
  prompt.max_tokens = 2000;
  prompt.messages.push_back(
      {"system",
       "You write cover letters for people applying to game studios: specific, warm, concise "
       "(about 250 to 400 words), in the language of the job posting. Use only facts given to "
       "you; never invent employers, titles, numbers or achievements, and leave out what you "
       "do not know."});
  prompt.messages.push_back({"user", std::move(user)});
  return prompt;
}

}  // namespace

const json& generate_letter_shape() {
  static const json shape = [] {
    using namespace shapes;
    json templates = json::array();
    for (const auto name : cover_letter_templates) templates.push_back(name);
    return json{{"type", "object"},
                {"additionalProperties", false},
                {"required", {"company", "position"}},
                {"properties",
                 {{"company", required_text(200)},
                  {"position", required_text(200)},
                  {"resumeId", text(200)},
                  {"jobId", text(200)},
                  {"studioId", text(200)},
                  {"template", {{"enum", templates}}},
                  {"save", {{"type", "boolean"}}},
                  {"tone", text(100)},
                  {"jobInfo",
                   {{"type", {"object", "null"}},
                    {"maxProperties", 40},
                    {"additionalProperties", {{"maxLength", 20000}}}}}}}};
  }();
  return shape;
}

Result<json> generate_cover_letter(Database& database, AiService& ai, const json& body) {
  const json request = without_nested_nulls(trimmed_texts(body));
  if (!request.is_object()) return fail(Status::invalid("The request must be a JSON object"));
  if (auto checked = check_shape(generate_letter_shape(), request); !checked) return fail(checked.error());
  auto context =
      database.read([&](Connection& connection) { return load_context(connection, request); });
  if (!context) return fail(context.error());
  auto reply = complete_structured(ai, "coverLetter", letter_prompt(request, *context),
                                   letter_shape());
  if (!reply) return fail(reply.error());
  json content = json::object();
  for (const auto& [key, value] : reply->value["content"].items()) {
    if (value.is_string() && !trim(value.get<std::string>()).empty()) {
      content[key] = trim(value.get<std::string>());
    }
  }
  json answer{{"message", "Cover letter generated"},
              {"content", content},
              {"provider", reply->reply.provider},
              {"model", reply->reply.model}};
  if (!request.value("save", false)) return answer;

  json fields{{"company", request["company"]},
              {"position", request["position"]},
              {"template", request.value("template", std::string("professional"))},
              {"content", content},
              {"personalInfo", context->sender.is_object() ? context->sender : json::object()}};
  for (const char* key : {"resumeId", "jobId", "studioId", "jobInfo"}) {
    if (request.contains(key)) fields[key] = request[key];
  }
  auto checked = checked_cover_letter_fields(fields, true);
  if (!checked) return fail(checked.error());
  auto stored = database.write([&](Connection& connection) -> Result<json> {
    const auto now = std::chrono::system_clock::now();
    auto letter = create_cover_letter(connection, *checked, iso8601(now));
    if (!letter) return letter;
    auto recorded = record_action(connection,
                                  {.action = "cover_letter_generated",
                                   .category = action_category::profile,
                                   .subject = (*letter)["id"].get<std::string>()},
                                  now);
    if (!recorded) return fail(recorded.error());
    return letter;
  });
  if (!stored) return fail(stored.error());
  answer["coverLetter"] = std::move(*stored);
  return answer;
}

Result<json> letter_sender(Database& database, const json& letter) {
  if (letter.contains("personalInfo") && letter["personalInfo"].is_object() &&
      !letter["personalInfo"].empty()) {
    return letter["personalInfo"];
  }
  return database.read([&](Connection& connection) -> Result<json> {
    if (const auto resume_id = text_of(letter, "resumeId"); !resume_id.empty()) {
      auto resume = find_resume(connection, resume_id);
      if (!resume) return fail(resume.error());
      if (*resume) return (**resume)["personalInfo"];
    }
    return profile_contact_details(connection);
  });
}

}  // namespace korvane::server
