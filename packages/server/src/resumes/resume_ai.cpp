/*
 * Uses the AI service to rewrite, score and analyse stored resumes, to ask interview questions and
 * to write a new resume from the answers. Each operation reads what it needs, asks the model for a
 * reply in a fixed shape, and only then stores or returns the result. The database is read and
 * written in separate steps around the model call, so the data may have changed by the time the
 * reply arrives; enhance_resume reads the resume again for that reason. Replies that become stored
 * data are cut down to known members or copied field by field first.
 */
#include "resumes/resume_ai.hpp"

#include <chrono>
#include <set>

#include "ai/structured_reply.hpp"
#include "core/clock.hpp"
#include "core/json_shape.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_store.hpp"
#include "resumes/contact_details.hpp"
#include "resumes/resume_fields.hpp"
#include "resumes/resume_store.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// What every resume prompt says about facts.
constexpr std::string_view keep_to_facts =
    "Use only facts given to you. Never invent employers, titles, dates, degrees, numbers, "
    "tools or achievements; leave something out rather than guess.";

// Limits the job's description in the scoring prompt; the resume itself goes in uncut.
constexpr std::size_t job_description_chars = 3000;

// The system message must stay ahead of the user message, as it sets the role and the rules. The
// callers allow 3000 tokens where the model writes resume text and 1500 where it returns findings
// or questions.
ChatRequest prompt(std::string system, std::string user, int max_tokens) {
  ChatRequest request;
  request.temperature = 0.3;
  request.max_tokens = max_tokens;
  request.messages.push_back({"system", std::move(system)});
  request.messages.push_back({"user", std::move(user)});
  return request;
}

Result<json> stored_resume(Database& database, std::string_view id) {
  auto resume = database.read([&](Connection& connection) { return find_resume(connection, id); });
  if (!resume) return fail(resume.error());
  // Two layers are unwrapped here: the outer one says whether the read worked, the inner one
  // whether a resume with this id exists.
  if (!*resume) return fail(Status::not_found("Resume not found"));
  return std::move(**resume);
}

// The parts of a resume a model needs to read it, without ids and bookkeeping.
json resume_content(const json& resume) {
  json content = json::object();
  for (const char* key : {"summary", "experience", "education", "skills", "projects",
                          "gamingExperience"}) {
    if (resume.contains(key)) content[key] = resume[key];
  }
  // Location is the only contact detail that goes to the model; name, e-mail and phone stay out of
  // the prompt.
  if (resume.contains("personalInfo") && resume["personalInfo"].contains("location")) {
    content["location"] = resume["personalInfo"]["location"];
  }
  return content;
}

// Both ends are allowed values.
json integer_between(int least, int most) {
  return {{"type", "integer"}, {"minimum", least}, {"maximum", most}};
}

// An empty list passes, as there is no lower limit on items, but an empty text inside it does not.
json finding_list(int items) {
  return {{"type", "array"},
          {"maxItems", items},
          {"items", {{"type", "string"}, {"minLength", 1}, {"maxLength", 500}}}};
}

// ---- enhance ---------------------------------------------------------------------------

const json& enhance_shape() {
  static const json shape = [] {
    // Index 49 is the last position in a list of 50. How many items this resume really has is not
    // known here, so indexes_within checks that.
    const json indexed_text{{"type", "object"},
                            {"required", {"index", "description"}},
                            {"properties",
                             {{"index", integer_between(0, 49)},
                              {"description", shapes::required_text(5000)},
                              {"achievements", shapes::text_list(30, 500)}}}};
    return json{{"type", "object"},
                {"required", {"summary", "experience", "projects"}},
                {"properties",
                 {{"summary", shapes::text(5000)},
                  {"experience", {{"type", "array"}, {"maxItems", 50}, {"items", indexed_text}}},
                  {"projects", {{"type", "array"}, {"maxItems", 50}, {"items", indexed_text}}}}}};
  }();
  return shape;
}

// Indexes must point at items of the resume, each at most once.
ReplyCheck indexes_within(std::size_t experience, std::size_t projects) {
  // The counts are captured by value because the returned function outlives this call. It reads
  // index without testing for it, so the value must already fit enhance_shape. The text returned
  // describes the first problem found; nullopt means there is none.
  return [=](const json& value) -> std::optional<std::string> {
    for (const auto& [list, size] :
         {std::pair{"experience", experience}, std::pair{"projects", projects}}) {
      // A new set for each list, so index 0 may appear once under experience and once under
      // projects.
      std::set<std::int64_t> seen;
      for (const auto& item : value[list]) {
        const auto index = item["index"].get<std::int64_t>();
        // With three items the valid indexes are 0 to 2, so 3 is refused. Negative ones are
        // already ruled out by the shape's minimum of 0.
        if (index >= static_cast<std::int64_t>(size)) {
          return std::string(list) + " index " + std::to_string(index) +
                 " does not exist in the resume";
        }
        if (!seen.insert(index).second) {
          return std::string(list) + " index " + std::to_string(index) + " appears twice";
        }
      }
    }
    return std::nullopt;
  };
}

bool same_item(const json& a, const json& b, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    // A missing member reads as null, so two items that both lack it match, while a missing one
    // and an empty text do not.
    if (a.value(key, json()) != b.value(key, json())) return false;
  }
  return true;
}

// The model's rewrites applied to the resume as it is now: only to items that still match
// what the model was shown.
json enhanced_fields(const json& shown, const json& current, const json& reply) {
  json fields = json::object();
  // The rewritten summary is taken only when it is not blank and the stored summary is still the
  // one the model saw; otherwise an edit made in the meantime would be lost.
  if (const auto summary = reply.value("summary", json()); summary.is_string() &&
                                                           !trim(summary.get<std::string>()).empty() &&
                                                           shown.value("summary", json()) ==
                                                               current.value("summary", json())) {
    fields["summary"] = summary;
  }
  const auto apply = [&](const char* list, std::initializer_list<const char*> identity,
                         bool achievements) {
    // Starts from the current list, not the shown one, so items that get no rewrite keep whatever
    // they hold now.
    json items = current[list];
    bool changed = false;
    for (const auto& rewrite : reply[list]) {
      const auto index = rewrite["index"].get<std::size_t>();
      // The size test must come first, as the list may have become shorter. If the model saw [A,
      // B] and A was deleted since, index 1 is past the end, and index 0 compares A with B and is
      // skipped as well.
      if (index >= items.size() || !same_item(shown[list][index], items[index], identity)) {
        continue;
      }
      items[index]["description"] = rewrite["description"];
      // A rewrite without achievements, or with null, keeps the stored ones. For projects the flag
      // is off, so achievements in the reply are ignored.
      if (achievements && rewrite.contains("achievements") && rewrite["achievements"].is_array()) {
        items[index]["achievements"] = rewrite["achievements"];
      }
      changed = true;
    }
    // A list without an accepted rewrite is left out, which lets enhance_resume see that there is
    // nothing to store.
    if (changed) fields[list] = std::move(items);
  };
  // The description is part of the identity, so a text the user has edited meanwhile is not
  // overwritten.
  apply("experience", {"title", "company", "description"}, true);
  apply("projects", {"title", "description"}, false);
  return fields;
}

// ---- score and analysis ----------------------------------------------------------------

}  // namespace

// Serves twice in score_resume: as the shape the reply must have, and as the list of members to
// keep from it.
const json& resume_score_shape() {
  static const json shape{
      {"type", "object"},
      {"required", {"score", "breakdown", "strengths", "improvements", "summary"}},
      {"properties",
       {{"score", integer_between(0, 100)},
        {"breakdown",
         {{"type", "object"},
          {"required", {"content", "impact", "keywords", "formatting", "gamingRelevance"}},
          {"properties",
           {{"content", integer_between(0, 100)},
            {"impact", integer_between(0, 100)},
            {"keywords", integer_between(0, 100)},
            {"formatting", integer_between(0, 100)},
            {"gamingRelevance", integer_between(0, 100)}}}}},
        {"strengths", finding_list(8)},
        {"improvements", finding_list(8)},
        {"summary", shapes::required_text(1000)}}}};
  return shape;
}


// Used in the same two ways by analyze_resume, so a member added here is both accepted from the
// model and stored.
const json& resume_analysis_shape() {
  static const json shape{
      {"type", "object"},
      {"required", {"atsScore", "strengths", "weaknesses", "suggestions", "keywords", "summary"}},
      {"properties",
       {{"atsScore", integer_between(0, 100)},
        {"strengths", finding_list(8)},
        {"weaknesses", finding_list(8)},
        {"suggestions", finding_list(10)},
        {"keywords", finding_list(30)},
        {"summary", shapes::required_text(1000)}}}};
  return shape;
}

namespace {

// Only the members the shape names, so a chatty model's extras are not stored.
json known_members(const json& value, const json& shape) {
  // Works on the top level only: a nested object such as breakdown is copied whole, with whatever
  // else it holds.
  json out = json::object();
  for (const auto& [key, member] : shape["properties"].items()) {
    (void)member;
    if (value.contains(key)) out[key] = value[key];
  }
  return out;
}

Result<json> job_for_scoring(Database& database, const std::string& job_id) {
  // The lookup takes a list of ids, so a single id goes in as a list of one, and an empty result
  // means the job does not exist.
  auto jobs = database.read(
      [&](Connection& connection) { return job_records(connection, std::vector{job_id}); });
  if (!jobs) return fail(jobs.error());
  if (jobs->empty()) return fail(Status::not_found("Job not found"));
  const json& job = jobs->front();
  json brief{{"title", job.value("title", "")}, {"company", job.value("company", "")}};
  // Copied as stored, and only when present, so the prompt has no empty entries.
  for (const char* key : {"location", "experienceLevel", "technologies", "requirements"}) {
    if (job.contains(key)) brief[key] = job[key];
  }
  if (job.contains("description") && job["description"].is_string()) {
    brief["description"] =
        truncate_utf8(job["description"].get<std::string>(), job_description_chars);
  }
  return brief;
}

// ---- questions and synthesis -----------------------------------------------------------

}  // namespace

const json& resume_questions_request_shape() {
  // Requests are closed, so a misspelled member is refused instead of silently having no effect.
  static const json shape{{"type", "object"},
                          {"additionalProperties", false},
                          {"required", {"targetRole"}},
                          {"properties",
                           {{"targetRole", shapes::required_text(200)},
                            {"studioName", shapes::text(200)},
                            {"studioId", shapes::text(200)},
                            {"experienceLevel", shapes::text(40)}}}};
  return shape;
}

namespace {

const json& questions_shape() {
  // Wider than the 5 to 8 questions the prompt asks for, so a reply with 4 or 10 is still
  // accepted.
  static const json shape{
      {"type", "object"},
      {"required", {"questions"}},
      {"properties",
       {{"questions",
         {{"type", "array"},
          {"minItems", 3},
          {"maxItems", 12},
          {"items",
           {{"type", "object"},
            {"required", {"question", "category"}},
            {"properties",
             {{"question", {{"type", "string"}, {"minLength", 10}, {"maxLength", 500}}},
              {"category", shapes::required_text(60)}}}}}}}}}};
  return shape;
}

}  // namespace

const json& resume_synthesis_request_shape() {
  // Only the question is required in each item. A client may send back the whole list with some
  // answers missing; synthesize_resume drops those.
  static const json shape{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", {"questionsAndAnswers"}},
      {"properties",
       {{"targetRole", shapes::text(200)},
        {"questionsAndAnswers",
         {{"type", "array"},
          {"minItems", 1},
          {"maxItems", 30},
          {"items", shapes::closed_object({{"id", shapes::text(100)},
                                           {"question", shapes::required_text(500)},
                                           {"answer", shapes::text(5000)},
                                           {"category", shapes::text(60)}},
                                          {"question"})}}}}}};
  return shape;
}

namespace {

// A resume as the model may write it: the resume's own shape without what the model must
// not decide (contact details, bookkeeping, the default flag).
const json& synthesized_shape() {
  static const json shape = [] {
    // A copy, so the erasures below leave the shared resume shape untouched.
    json shape = resume_shape();
    for (const char* key :
         {"id", "createdAt", "updatedAt", "isDefault", "personalInfo", "template", "theme"}) {
      shape["properties"].erase(key);
    }
    // Extra members from the model are tolerated here and dropped later by known_members. As that
    // function reads this same shape, contact details or ids the model makes up are dropped too.
    shape.erase("additionalProperties");
    // Replaces the required list of the stored shape, so the model must give only these two and
    // may leave out any section the answers say nothing about.
    shape["required"] = {"name", "summary"};
    return shape;
  }();
  return shape;
}

Result<std::optional<json>> studio_named(Connection& connection, const std::string& name) {
  // Both sides are lower-cased, so "Blue Fox" finds "blue fox". The name is bound as a parameter
  // and never becomes part of the SQL text. SQLite's json_extract hands arrays on as JSON, so
  // games and technologies end up as arrays in the object, not as quoted text.
  auto statement = connection.prepare(
      "SELECT json_object('name', name, 'type', type, 'location', location, 'description', "
      "json_extract(data, '$.description'), 'games', json_extract(data, '$.games'), "
      "'technologies', json_extract(data, '$.technologies')) FROM studios "
      "WHERE lower(name) = lower(?1) LIMIT 1");
  if (!statement) return fail(statement.error());
  statement->bind(1, name);
  auto row = statement->step();
  if (!row) return fail(row.error());
  // An unknown studio is a normal outcome, not a failure.
  if (!*row) return std::nullopt;
  // With exceptions turned off, text that can't be parsed gives a discarded value instead of a
  // throw.
  return json::parse(statement->text_view(0), nullptr, false);
}

// The caller names the time member, so a score carries scoredAt, an analysis analyzedAt and a set
// of questions generatedAt.
json ai_stamp(const StructuredReply& reply, std::string_view time_key) {
  return {{"provider", reply.reply.provider},
          {"model", reply.reply.model},
          {std::string(time_key), now_iso8601()}};
}

}  // namespace

Result<json> enhance_resume(Database& database, AiService& ai, std::string_view id) {
  auto shown = stored_resume(database, id);
  if (!shown) return fail(shown.error());
  // On a non-const json, [] adds a missing list as null, whose size is 0. Every index for that
  // list is then refused.
  const auto experience_count = (*shown)["experience"].size();
  const auto project_count = (*shown)["projects"].size();
  auto reply = complete_structured(
      ai, "resume",
      prompt("You are a senior resume writer for the game industry. You make resumes sharper: "
             "active verbs, concrete scope, the impact already stated made visible, wording "
             "that applicant-tracking systems parse. " +
                 std::string(keep_to_facts),
             "Rewrite this resume's summary, each experience description (with its "
             "achievements as short bullet points) and each project description. Refer to "
             "items by their position (index, from 0) in the lists below. Keep the language "
             "the resume is written in.\nResume:\n" +
                 resume_content(*shown).dump(),
             3000),
      enhance_shape(), indexes_within(experience_count, project_count));
  if (!reply) return fail(reply.error());
  // The resume is read again inside the write, because it may have been edited or deleted while
  // the model was working. enhanced_fields compares the shown and the current version item by
  // item.
  return database.write([&](Connection& connection) -> Result<json> {
    auto current = find_resume(connection, id);
    if (!current) return fail(current.error());
    if (!*current) return fail(Status::not_found("Resume not found"));
    auto fields = checked_resume_fields(enhanced_fields(*shown, **current, reply->value), false);
    if (!fields) return fail(fields.error());
    // When no rewrite could be applied, the resume goes back as it is, without an update and so
    // without a new update time.
    if (fields->empty()) return std::move(**current);
    return update_resume(connection, id, *fields, now_iso8601());
  });
}

Result<json> score_resume(Database& database, AiService& ai, std::string_view id,
                          const std::optional<std::string>& job_id) {
  auto resume = stored_resume(database, id);
  if (!resume) return fail(resume.error());
  std::string task =
      "Score this resume for game-industry hiring from 0 to 100 overall and for content, "
      "impact, keywords, formatting and gaming relevance; name its strengths and the "
      "improvements that would raise the score most, and sum it up in two sentences.";
  if (job_id) {
    // The job is looked up before the model is asked, so an unknown id fails without spending a
    // request.
    auto job = job_for_scoring(database, *job_id);
    if (!job) return fail(job.error());
    task += " Score it for this job:\n" + job->dump();
  }
  auto reply = complete_structured(
      ai, job_id ? "jobMatch" : "resume",
      prompt("You are a game-industry recruiter who reviews resumes. Judge only what the resume "
             "says. " +
                 std::string(keep_to_facts),
             task + "\nResume:\n" + resume_content(*resume).dump(), 1500),
      resume_score_shape());
  if (!reply) return fail(reply.error());
  // The order matters: filtering comes first, because provider, model, scoredAt and jobId are not
  // in the shape and would be removed by it.
  json score = known_members(reply->value, resume_score_shape());
  score.update(ai_stamp(*reply, "scoredAt"));
  if (job_id) score["jobId"] = *job_id;
  auto stored = database.write([&](Connection& connection) {
    return set_resume_finding(connection, id, "aiScore", score);
  });
  if (!stored) return fail(stored.error());
  // Added after the write, so it is part of the answer but not of the stored score.
  score["resumeId"] = std::string(id);
  return score;
}

Result<json> analyze_resume(Database& database, AiService& ai, std::string_view id) {
  auto resume = stored_resume(database, id);
  if (!resume) return fail(resume.error());
  // Here the reply is judged by its shape alone; the findings inside are free text and are kept as
  // the model wrote them.
  auto reply = complete_structured(
      ai, "resume",
      prompt("You review resumes the way applicant-tracking systems and game-studio recruiters "
             "read them. " +
                 std::string(keep_to_facts),
             "Analyse this resume: an ATS readiness score from 0 to 100, strengths, weaknesses, "
             "concrete suggestions, the keywords it already carries, and a two-sentence "
             "summary.\nResume:\n" +
                 resume_content(*resume).dump(),
             1500),
      resume_analysis_shape());
  if (!reply) return fail(reply.error());
  json analysis = known_members(reply->value, resume_analysis_shape());
  analysis.update(ai_stamp(*reply, "analyzedAt"));
  // Stored under its own name beside aiScore, so a new analysis does not replace a score.
  auto stored = database.write([&](Connection& connection) {
    return set_resume_finding(connection, id, "aiAnalysis", analysis);
  });
  if (!stored) return fail(stored.error());
  analysis["resumeId"] = std::string(id);
  return analysis;
}

Result<json> generate_resume_questions(Database& database, AiService& ai, const json& body) {
  // Trimming comes before the shape check, so the limits apply to the text that is really used.
  // Nulls must be gone before the value() calls below, which throw when they ask for text and find
  // null.
  const json request = without_nested_nulls(trimmed_texts(body));
  if (auto checked = check_shape(resume_questions_request_shape(), request); !checked) {
    return fail(checked.error());
  }
  const auto role = request["targetRole"].get<std::string>();
  const auto studio_name = request.value("studioName", std::string());
  const auto level = request.value("experienceLevel", std::string());
  std::string context = "Target role: " + role + "\n";
  if (!level.empty()) context += "Experience level: " + level + "\n";
  if (!studio_name.empty()) {
    context += "Studio: " + studio_name + "\n";
    auto studio =
        database.read([&](Connection& connection) { return studio_named(connection, studio_name); });
    if (!studio) return fail(studio.error());
    // A studio the workspace does not know is still named in the prompt, just without further
    // details.
    if (*studio) context += "What the workspace knows about the studio: " + (*studio)->dump() + "\n";
  }
  auto reply = complete_structured(
      ai, "resume",
      prompt("You interview game-industry candidates to gather the facts for their resume. You "
             "ask short, open questions, one fact-finding topic each.",
             context +
                 "Write 5 to 8 questions whose answers give everything a strong resume for this "
                 "role needs: experience, shipped work, skills and tools, projects, education, "
                 "achievements. Give each a one-word category (experience, skills, projects, "
                 "education, achievements, goals or studio).",
             1500),
      questions_shape());
  if (!reply) return fail(reply.error());
  json questions = json::array();
  for (const auto& item : reply->value["questions"]) {
    // The id is built before the item is added, so the size is that of the list so far: the first
    // question gets q1, the second q2.
    questions.push_back({{"id", "q" + std::to_string(questions.size() + 1)},
                         {"question", trim(item["question"].get<std::string>())},
                         {"category", to_lower(trim(item["category"].get<std::string>()))}});
  }
  // Nothing is stored here. The questions go to the caller, who sends them back with the answers
  // for synthesize_resume.
  json answer{{"questions", std::move(questions)}, {"targetRole", role}};
  if (!studio_name.empty()) answer["studioName"] = studio_name;
  if (!level.empty()) answer["experienceLevel"] = level;
  answer.update(ai_stamp(*reply, "generatedAt"));
  return answer;
}

Result<json> synthesize_resume(Database& database, AiService& ai, const json& body) {
  const json request = without_nested_nulls(trimmed_texts(body));
  if (auto checked = check_shape(resume_synthesis_request_shape(), request); !checked) {
    return fail(checked.error());
  }
  json answered = json::array();
  for (const auto& item : request["questionsAndAnswers"]) {
    // Texts are already trimmed, so an answer made of blanks is empty here and skipped. Only
    // question and answer go on to the model, not id or category.
    if (item.value("answer", std::string()).empty()) continue;
    answered.push_back({{"question", item["question"]}, {"answer", item["answer"]}});
  }
  // Checked before the request, as the model would otherwise have no facts to write from.
  if (answered.empty()) return fail(Status::invalid("Answer at least one question first"));
  auto reply = complete_structured(
      ai, "resume",
      prompt("You write game-industry resumes from a candidate's own answers. " +
                 std::string(keep_to_facts) +
                 " Put target roles in gamingExperience.gameEngines, genres in "
                 "gamingExperience.genres and shipped titles in gamingExperience.shippedTitles "
                 "separated by semicolons.",
             "Write the resume from these answers. name is a short title for the resume such "
             "as \"Gameplay Programmer Resume\".\nAnswers:\n" +
                 answered.dump(),
             3000),
      synthesized_shape());
  if (!reply) return fail(reply.error());
  // Contact details come straight from the user's profile, so the model neither sees nor writes
  // them.
  auto contact = database.read(profile_contact_details);
  if (!contact) return fail(contact.error());
  json fields = known_members(reply->value, synthesized_shape());
  fields["personalInfo"] = *contact;
  // The shape given to the model was loosened, so the assembled fields are checked again by the
  // rules for stored resumes before anything is created.
  auto checked = checked_resume_fields(fields, true);
  if (!checked) return fail(checked.error());
  // The new resume and its activity entry belong to one write and share one time.
  return database.write([&](Connection& connection) -> Result<json> {
    const auto now = std::chrono::system_clock::now();
    auto created = create_resume(connection, *checked, iso8601(now));
    if (!created) return created;
    auto recorded = record_action(connection,
                                  {.action = "resume_created",
                                   .category = action_category::profile,
                                   .subject = (*created)["id"].get<std::string>()},
                                  now);
    // If the activity can't be recorded, the call reports that failure and does not return the
    // resume.
    if (!recorded) return fail(recorded.error());
    return created;
  });
}

}  // namespace korvane::server
