#include "jobs/job_match.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "ai/ai_service.hpp"
#include "ai/json_reply.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_recommendations.hpp"
#include "jobs/job_store.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Enough jobs to be useful, few enough that a local model answers in time.
constexpr std::size_t candidate_count = 15;
constexpr std::size_t description_chars = 500;
constexpr std::size_t resume_chars = 4000;

const json& member(const json& object, const char* key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  const auto found = object.find(key);
  return found == object.end() ? null_value : *found;
}

void add_texts(std::vector<std::string>& out, const json& value) {
  if (value.is_string() && !trim(value.get<std::string>()).empty()) {
    out.push_back(trim(value.get<std::string>()));
  }
  if (value.is_array()) {
    for (const auto& item : value) add_texts(out, item);
  }
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

int percent(const json& value) {
  if (!value.is_number()) return -1;
  const double number = value.get<double>();
  if (!std::isfinite(number)) return -1;
  return static_cast<int>(std::lround(std::clamp(number, 0.0, 100.0)));
}

struct Candidates {
  std::string resume_text;
  json jobs = json::array();
  std::vector<std::string> ids;
};

Result<Candidates> load_candidates(Connection& connection, const std::string& resume_id) {
  auto statement = connection.prepare("SELECT name, data FROM resumes WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, resume_id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("Resume not found"));
  const auto data = json::parse(statement->text(1), nullptr, false);
  const auto facts = resume_facts(statement->text(0), data);
  auto profile = load_candidate_profile(connection);
  if (!profile) return fail(profile.error());
  for (const auto& skill : facts.skills) {
    if (std::ranges::find(profile->skills, skill) == profile->skills.end()) {
      profile->skills.push_back(skill);
    }
  }
  auto ranked = rank_jobs(connection, *profile, candidate_count);
  if (!ranked) return fail(ranked.error());
  Candidates candidates{facts.text, json::array(), {}};
  for (const auto& score : *ranked) candidates.ids.push_back(score.job_id);
  auto records = job_records(connection, candidates.ids);
  if (!records) return fail(records.error());
  for (const auto& record : *records) {
    json job{{"jobId", record["id"]},
             {"title", record["title"]},
             {"company", record["company"]},
             {"location", record["location"]},
             {"remote", record["remote"]}};
    if (record.contains("experienceLevel")) job["experienceLevel"] = record["experienceLevel"];
    if (record.contains("technologies")) job["technologies"] = record["technologies"];
    if (record.contains("description") && record["description"].is_string()) {
      job["description"] =
          truncate_utf8(record["description"].get<std::string>(), description_chars);
    }
    candidates.jobs.push_back(std::move(job));
  }
  return candidates;
}

Outcome store_matches(Connection& connection, const std::vector<JobMatch>& matches,
                      const std::string& resume_id, const ChatReply& reply,
                      const std::string& now) {
  if (auto cleared = connection.exec(
          "UPDATE jobs SET match_score = NULL, match_details = NULL WHERE match_score IS NOT NULL");
      !cleared) {
    return cleared;
  }
  for (const auto& match : matches) {
    const json details{{"breakdown",
                        {{"skills", match.skills},
                         {"experience", match.experience},
                         {"location", match.location}}},
                       {"summary", match.summary},
                       {"resumeId", resume_id},
                       {"provider", reply.provider},
                       {"model", reply.model},
                       {"matchedAt", now}};
    auto statement =
        connection.prepare("UPDATE jobs SET match_score = ?2, match_details = ?3 WHERE id = ?1");
    if (!statement) return fail(statement.error());
    if (auto done = statement->bind_all(match.job_id, match.score, details.dump()).run(); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace

ResumeFacts resume_facts(const std::string& name, const json& data) {
  ResumeFacts facts;
  std::vector<std::string> skills;
  const auto& skill_groups = member(data, "skills");
  for (const char* group : {"technical", "soft", "gaming"}) {
    add_texts(skills, member(skill_groups, group));
  }
  if (skill_groups.is_array()) add_texts(skills, skill_groups);
  add_texts(skills, member(member(data, "gamingExperience"), "gameEngines"));
  std::string text = "Resume: " + name + "\n";
  if (const auto& summary = member(data, "summary"); summary.is_string()) {
    text += "Summary: " + summary.get<std::string>() + "\n";
  }
  if (const auto& place = member(member(data, "personalInfo"), "location"); place.is_string()) {
    text += "Location: " + place.get<std::string>() + "\n";
  }
  if (!skills.empty()) text += "Skills: " + joined(skills) + "\n";
  for (const auto& role :
       member(data, "experience").is_array() ? member(data, "experience") : json::array()) {
    std::vector<std::string> technologies;
    add_texts(technologies, member(role, "technologies"));
    text += "Experience: " +
            (member(role, "title").is_string() ? role["title"].get<std::string>() : "") + " at " +
            (member(role, "company").is_string() ? role["company"].get<std::string>() : "") +
            (technologies.empty() ? "" : " (" + joined(technologies) + ")") + "\n";
  }
  facts.text = truncate_utf8(text, resume_chars);
  for (const auto& skill : skills) facts.skills.push_back(to_lower(skill));
  return facts;
}

ChatRequest job_match_prompt(const std::string& resume_text, const json& jobs) {
  ChatRequest request;
  request.temperature = 0.1;
  request.max_tokens = 2048;
  request.messages.push_back(
      {"system",
       "You are a hiring advisor for the game industry. You score how well a candidate fits "
       "each job. Answer with one JSON object and nothing else."});
  request.messages.push_back(
      {"user",
       resume_text +
           "\nScore every job below from 0 to 100 for this candidate: overall, and separately "
           "for skills, experience and location. Answer exactly as "
           "{\"matches\":[{\"jobId\":\"…\",\"score\":0,\"breakdown\":{\"skills\":0,"
           "\"experience\":0,\"location\":0},\"summary\":\"one sentence\"}]}\nJobs:\n" +
           jobs.dump()});
  return request;
}

std::vector<JobMatch> parse_job_matches(std::string_view reply,
                                        const std::vector<std::string>& job_ids) {
  std::vector<JobMatch> matches;
  const auto object = json_object_in_reply(reply);
  if (!object) return matches;
  const auto& list = member(*object, "matches");
  if (!list.is_array()) return matches;
  std::set<std::string> seen;
  for (const auto& item : list) {
    const auto& id = member(item, "jobId");
    if (!id.is_string()) continue;
    const auto job_id = id.get<std::string>();
    if (std::ranges::find(job_ids, job_id) == job_ids.end() || !seen.insert(job_id).second) {
      continue;
    }
    JobMatch match{.job_id = job_id, .score = percent(member(item, "score"))};
    if (match.score < 0) continue;
    const auto& breakdown = member(item, "breakdown");
    match.skills = std::max(0, percent(member(breakdown, "skills")));
    match.experience = std::max(0, percent(member(breakdown, "experience")));
    match.location = std::max(0, percent(member(breakdown, "location")));
    if (const auto& summary = member(item, "summary"); summary.is_string()) {
      match.summary = truncate_utf8(trim(summary.get<std::string>()), 500);
    }
    matches.push_back(std::move(match));
  }
  return matches;
}

Result<json> match_jobs(Database& database, AiService& ai, const std::string& resume_id,
                        SystemTime now) {
  auto candidates =
      database.read([&](Connection& connection) { return load_candidates(connection, resume_id); });
  if (!candidates) return fail(candidates.error());
  if (candidates->ids.empty()) {
    return fail(Status::conflict("There are no jobs to match yet: refresh the job feed first"));
  }
  auto reply = ai.complete("jobMatch", job_match_prompt(candidates->resume_text, candidates->jobs));
  if (!reply) return fail(reply.error());
  const auto matches = parse_job_matches(reply->text, candidates->ids);
  if (matches.empty()) {
    return fail(Status::unavailable("The AI provider answered without usable match scores"));
  }
  return database.write([&](Connection& connection) -> Result<json> {
    const auto timestamp = iso8601(now);
    if (auto stored = store_matches(connection, matches, resume_id, *reply, timestamp); !stored) {
      return fail(stored.error());
    }
    auto recorded = record_action(connection,
                                  {.action = actions::jobs_matched,
                                   .category = action_category::skill_building,
                                   .subject = resume_id},
                                  now);
    if (!recorded) return fail(recorded.error());
    json list = json::array();
    for (const auto& match : matches) {
      list.push_back({{"jobId", match.job_id},
                      {"score", match.score},
                      {"breakdown",
                       {{"skills", match.skills},
                        {"experience", match.experience},
                        {"location", match.location}}},
                      {"summary", match.summary}});
    }
    return json{{"resumeId", resume_id},
                {"provider", reply->provider},
                {"model", reply->model},
                {"matched", matches.size()},
                {"matches", std::move(list)}};
  });
}

}  // namespace korvane::server
