/*
 * Carries a job application through its run. Preparation repeats the safeguards, writes the resume
 * and cover letter into the run's folder and puts the applicant's facts, files and policy in the
 * context. While the form is being filled in, the runner can ask for answers to its questions; the
 * AI proposes them from those facts and they are filtered before they go back. Completion records
 * a submitted application in the pipeline, creating the catalogue job if needed. The facts are
 * read afresh from the database for each request.
 */
#include "automation/job_apply_run_hooks.hpp"

#include <filesystem>

#include "ai/ai_service.hpp"
#include "ai/json_reply.hpp"
#include "automation/apply_policy.hpp"
#include "automation/automation_settings.hpp"
#include "automation/job_apply_checks.hpp"
#include "core/clock.hpp"
#include "core/file_util.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_classifier.hpp"
#include "jobs/job_record.hpp"
#include "jobs/job_store.hpp"
#include "jobs/job_taxonomy.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// An application made by automation counts as one made by hand.
constexpr std::int64_t application_xp = 25;

// Follows the keys down nested objects; a missing step, or a value that is neither text nor
// number, gives "". Numbers become text, so a stored 7 years of experience reads "7".
std::string text_at(const json& object, std::initializer_list<const char*> path) {
  const json* node = &object;
  for (const char* key : path) {
    if (!node->is_object()) return "";
    const auto found = node->find(key);
    if (found == node->end()) return "";
    node = &*found;
  }
  if (node->is_string()) return trim(node->get<std::string>());
  if (node->is_number()) return node->dump();
  return "";
}

// A missing resume is an error, but one whose data does not parse as an object counts as empty, so
// the facts then come from the profile alone.
Result<json> resume_data(Connection& connection, const std::string& id) {
  auto statement = connection.prepare("SELECT data FROM resumes WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::invalid("No resume " + id + " to apply with"));
  auto data = json::parse(statement->text_view(0), nullptr, false);
  return data.is_object() ? data : json::object();
}

// The catalogue job an application belongs to: the one the run names or whose URL it is,
// else a job made from what the posting page said.
Result<std::string> job_for_application(Connection& connection, const RunInfo& run,
                                        const json& posting, const JobTaxonomy& taxonomy,
                                        const std::string& now) {
  // The lookup is repeated after the run, so a job that entered the catalogue meanwhile is used
  // instead of adding a second one.
  auto facts = posting_facts(connection, run.input);
  if (!facts) return fail(facts.error());
  if (facts->job_id) return *facts->job_id;
  JobPosting job;
  job.source = "automation";
  job.url = run.input.value("jobUrl", std::string());
  // The id is built from the normalised URL, so spellings that differ only in host case, fragment
  // or trailing slash lead to the same job.
  job.id = make_job_id("automation", "apply", posting_key(*job.url));
  job.title = text_at(posting, {"title"});
  if (job.title.empty()) job.title = "Job application";
  job.company = text_at(posting, {"company"});
  if (job.company.empty()) job.company = "Unknown company";
  job.location = text_at(posting, {"location"});
  if (job.location.empty()) job.location = "Unknown location";
  auto stored = stored_job(job, classify_job(job, taxonomy));
  if (auto upserted = upsert_jobs(connection, {stored}, now); !upserted) return fail(upserted.error());
  return job.id;
}

}  // namespace

// Merges resume and profile into one flat set of facts. The order of the calls is the order of
// preference: for contact details the resume wins, and the profile fills the gaps. Facts nobody
// gave are left out, not stored as empty, so they do not look like answers.
json applicant_facts(const json& profile, const json& resume) {
  json facts = json::object();
  // The first value that is not empty stays; later calls for the same fact change nothing.
  const auto put = [&](const char* fact, std::string value) {
    if (!value.empty() && !facts.contains(fact)) facts[fact] = std::move(value);
  };
  put("fullName", text_at(resume, {"personalInfo", "name"}));
  put("fullName", text_at(profile, {"name"}));
  put("email", text_at(resume, {"personalInfo", "email"}));
  put("email", text_at(profile, {"email"}));
  put("phone", text_at(resume, {"personalInfo", "phone"}));
  put("phone", text_at(profile, {"phone"}));
  put("location", text_at(resume, {"personalInfo", "location"}));
  put("location", text_at(profile, {"location"}));
  put("linkedin", text_at(resume, {"personalInfo", "linkedIn"}));
  put("linkedin", text_at(profile, {"linkedin"}));
  put("github", text_at(resume, {"personalInfo", "github"}));
  put("github", text_at(profile, {"github"}));
  put("website", text_at(resume, {"personalInfo", "portfolio"}));
  put("website", text_at(resume, {"personalInfo", "website"}));
  put("website", text_at(profile, {"website"}));
  put("summary", text_at(resume, {"summary"}));
  put("summary", text_at(profile, {"summary"}));
  // Here the profile comes first. The resume's first experience entry is used only if the profile
  // names no current role or company, each judged separately.
  put("currentTitle", text_at(profile, {"currentRole"}));
  put("currentCompany", text_at(profile, {"currentCompany"}));
  if (const auto& experience = resume.value("experience", json::array());
      experience.is_array() && !experience.empty() && experience.front().is_object()) {
    put("currentTitle", text_at(experience.front(), {"title"}));
    put("currentCompany", text_at(experience.front(), {"company"}));
  }
  put("yearsExperience", text_at(profile, {"yearsExperience"}));
  // "Ana Maria Silva" gives first name Ana and last name Silva; the middle part stays in fullName
  // only. A single word becomes the first name, with no last name. This must come after both
  // fullName calls.
  if (facts.contains("fullName")) {
    const auto name = facts["fullName"].get<std::string>();
    const auto space = name.find(' ');
    put("firstName", space == std::string::npos ? name : name.substr(0, space));
    if (space != std::string::npos) put("lastName", trim(name.substr(name.rfind(' ') + 1)));
  }
  return facts;
}

// The rules go in the system message and the data in the user message as JSON. The question ids
// sent here are the keys expected back in "answers", which is how replies are matched to
// questions.
ChatRequest field_mapping_request(const json& questions, const json& facts, const json& posting) {
  ChatRequest request;
  request.temperature = 0;
  request.max_tokens = 1200;
  request.messages.push_back(
      {"system",
       "You fill in job application forms for an applicant. Answer each question only with "
       "what the applicant's facts state or directly imply. When the facts do not answer a "
       "question — legal status, salary, dates, demographics, opinions, anything not given — "
       "answer null: the applicant will answer it. Never guess or invent. For a question with "
       "options, answer with one option exactly as written, or null. Reply with JSON only: "
       "{\"answers\":{\"<question id>\":\"answer or null\"}}."});
  request.messages.push_back(
      {"user", json{{"posting", posting}, {"applicantFacts", facts}, {"questions", questions}}.dump()});
  return request;
}

// Keeps only answers that can be used on the form. A reply of the wrong shape gives an empty
// object, and a question without a usable answer is simply absent from the result.
json checked_answers(const json& reply, const json& questions) {
  json kept = json::object();
  if (!reply.is_object() || !reply.contains("answers") || !reply["answers"].is_object()) return kept;
  const auto& answers = reply["answers"];
  // The loop goes over the questions, not the answers, so ids the model made up are dropped. A
  // JSON null or a number is skipped as well.
  for (const auto& question : questions) {
    const auto id = question.value("id", std::string());
    if (id.empty() || !answers.contains(id) || !answers[id].is_string()) continue;
    auto answer = trim(answers[id].get<std::string>());
    // Models sometimes write the word null as text; it means no answer too.
    if (answer.empty() || to_lower(answer) == "null") continue;
    if (question.contains("options")) {
      // Case and outer spaces are ignored when matching, but the option's own text is returned:
      // for the options "Yes" and "No", " yes " becomes "Yes". An answer that is no option is
      // dropped.
      const auto& options = question["options"];
      const auto match = std::ranges::find_if(options, [&](const json& option) {
        return option.is_string() && to_lower(trim(option.get<std::string>())) == to_lower(answer);
      });
      if (match == options.end()) continue;
      answer = match->get<std::string>();
    }
    kept[id] = truncate_utf8(answer, 4000);
  }
  return kept;
}

// Used by both prepare and serve, so the form and the AI work from facts gathered by the same
// rules. The cover letter text is not among them; prepare adds it to its own copy.
Result<json> JobApplyRunHooks::applicant(const RunInfo& run) {
  return services_.database.read([&](Connection& connection) -> Result<json> {
    auto profile = load_document(connection, DocumentTable::user_profile);
    if (!profile) return fail(profile.error());
    auto resume = resume_data(connection, run.input.value("resumeId", std::string()));
    if (!resume) return fail(resume.error());
    return applicant_facts(profile->data, *resume);
  });
}

Result<RunPlan> JobApplyRunHooks::prepare(const RunInfo& run) {
  const auto now = std::chrono::system_clock::now();
  // Things may have changed since the run was requested, so the checks are made again. The run's
  // own id is passed so that its record is not taken for another application to the same posting.
  auto policy = services_.database.read([&](Connection& connection) -> Result<ApplyPolicy> {
    if (auto allowed = check_job_apply(connection, run.input, now, run.id); !allowed) {
      return fail(allowed.error());
    }
    return load_apply_policy(connection);
  });
  if (!policy) return fail(policy.error());
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto automation = automation_settings_from(*stored);
  auto facts = applicant(run);
  if (!facts) return fail(facts.error());

  // Files are written only after the safeguards have passed, so a refused run leaves no documents
  // behind.
  const auto files = run.work_dir / "files";
  if (auto made = ensure_private_directory(files); !made) return fail(made.error());
  json documents = json::object();
  // The resume export is required, as no application goes out without a resume; the cover letter
  // exports below are optional.
  if (!services_.resume_pdf) return fail(Status::unavailable("Resume export is not available"));
  auto resume = services_.resume_pdf(run.input.value("resumeId", std::string()));
  if (!resume) return fail(resume.error());
  if (auto written = write_private_file(files / "resume.pdf", *resume); !written) {
    return fail(written.error());
  }
  documents["resume"] = (files / "resume.pdf").string();
  // The letter's text becomes a fact for the form whenever it can be exported. The file is a PDF
  // if that export exists, else the same text as a .txt file. With neither export the run goes on
  // without a letter.
  if (const auto letter_id = run.input.value("coverLetterId", std::string()); !letter_id.empty()) {
    if (services_.cover_letter_text) {
      auto text = services_.cover_letter_text(letter_id);
      if (!text) return fail(text.error());
      (*facts)["coverLetterText"] = *text;
    }
    if (services_.cover_letter_pdf) {
      auto pdf = services_.cover_letter_pdf(letter_id);
      if (!pdf) return fail(pdf.error());
      if (auto written = write_private_file(files / "cover-letter.pdf", *pdf); !written) {
        return fail(written.error());
      }
      documents["coverLetter"] = (files / "cover-letter.pdf").string();
    } else if (facts->contains("coverLetterText")) {
      auto written = write_private_file(files / "cover-letter.txt",
                                        (*facts)["coverLetterText"].get<std::string>());
      if (!written) return fail(written.error());
      documents["coverLetter"] = (files / "cover-letter.txt").string();
    }
  }
  const auto screenshots = run.work_dir / "screenshots";
  if (auto made = ensure_private_directory(screenshots); !made) return fail(made.error());
  RunPlan plan{.timeout = automation.default_timeout};
  // The context is all the runner gets from here. The do-not-apply list goes along because the
  // company of a posting outside the catalogue is still unknown when the checks above run.
  plan.context = {{"applicant", *facts},
                  {"files", documents},
                  {"submit", policy->submit_applications},
                  {"doNotApply", policy->do_not_apply},
                  {"smartFields", automation.smart_selectors},
                  {"screenshots", automation.auto_save_screenshots},
                  {"screenshotDir", screenshots.string()},
                  {"browser", {{"path", services_.browser.string()}, {"headless", automation.headless}}}};
  return plan;
}

Result<json> JobApplyRunHooks::serve(const RunInfo& run, const ServiceRequest& request) {
  if (request.service != "apply.mapFields") {
    return fail(Status::invalid("Job-apply runs offer no service " + request.service));
  }
  const auto questions = request.payload.value("questions", json::array());
  // Exactly 100 questions are accepted and 101 refused, before the AI is called.
  if (!questions.is_array() || questions.size() > 100) {
    return fail(Status::invalid("questions must be a list of at most 100"));
  }
  auto facts = applicant(run);
  if (!facts) return fail(facts.error());
  auto reply = services_.ai.complete(
      "automationFieldMapping",
      field_mapping_request(questions, *facts, request.payload.value("posting", json::object())));
  if (!reply) return fail(reply.error());
  // If no JSON object can be read from the reply, null is passed on and the answers come out
  // empty. The request still succeeds, with the questions left open.
  const auto answer = json_object_in_reply(reply->text);
  return json{{"answers", checked_answers(answer.value_or(json()), questions)},
              {"provider", reply->provider},
              {"model", reply->model}};
}

Result<json> JobApplyRunHooks::complete(const RunInfo& run, json result, const ProgressSink& progress) {
  // A run that stopped short of submitting passes through unchanged: no job, no application and no
  // XP.
  if (!result.value("submitted", false)) return result;
  progress({.action = "apply.record", .message = "Recording the application in your pipeline"});
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto taxonomy = job_taxonomy_from_settings(*stored);
  // The job must exist before the application can refer to it, and both come before the XP. One
  // time is taken for all three records. A failure at any step is returned as the error of the
  // whole write.
  auto application = services_.database.write([&](Connection& connection) -> Result<json> {
    const auto now = std::chrono::system_clock::now();
    auto job_id = job_for_application(connection, run, result.value("posting", json::object()),
                                      taxonomy, iso8601(now));
    if (!job_id) return fail(job_id.error());
    auto recorded = apply_to_job(connection, *job_id, "Applied by automation run " + run.id, iso8601(now));
    if (!recorded) return fail(recorded.error());
    auto action = record_action(connection,
                                {.action = actions::job_applied,
                                 .category = action_category::job_search,
                                 .xp = application_xp,
                                 .subject = *job_id},
                                now);
    if (!action) return fail(action.error());
    // Only the two ids go into the result, enough to find the application and its job.
    return json{{"id", (*recorded)["id"]}, {"jobId", *job_id}};
  });
  if (!application) return fail(application.error());
  result["application"] = *application;
  return result;
}

}  // namespace korvane::server
