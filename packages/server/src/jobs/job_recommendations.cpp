#include "jobs/job_recommendations.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/text.hpp"
#include "jobs/job_store.hpp"
#include "storage/database.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

void add_lowered(std::vector<std::string>& list, const json& value) {
  if (!value.is_string()) return;
  auto text = to_lower(trim(value.get<std::string>()));
  if (!text.empty() && std::ranges::find(list, text) == list.end()) list.push_back(std::move(text));
}

void add_all(std::vector<std::string>& list, const json& object, const char* key) {
  if (!object.is_object()) return;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return;
  for (const auto& item : *found) add_lowered(list, item);
}

std::optional<std::string> text_at(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Outcome add_column_values(Connection& connection, std::string_view sql,
                          std::vector<std::string>& list) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return {};
    add_lowered(list, statement->text(0));
  }
}

int level_rank(const std::string& level) {
  static constexpr std::array<std::pair<std::string_view, int>, 7> ranks{{{"entry", 0},
                                                                          {"junior", 1},
                                                                          {"mid", 2},
                                                                          {"senior", 3},
                                                                          {"lead", 3},
                                                                          {"principal", 4},
                                                                          {"director", 5}}};
  for (const auto& [name, rank] : ranks) {
    if (name == level) return rank;
  }
  return -1;
}

int experience_fit(const std::optional<std::string>& wanted,
                   const std::optional<std::string>& job) {
  if (!wanted || !job) return 60;
  const int a = level_rank(*wanted);
  const int b = level_rank(*job);
  if (a < 0 || b < 0) return 60;
  static constexpr std::array<int, 3> by_distance{100, 70, 40};
  const auto distance = static_cast<std::size_t>(std::abs(a - b));
  return distance < by_distance.size() ? by_distance[distance] : 15;
}

int location_fit(const CandidateProfile& candidate, const JobFacts& job) {
  const auto& preference = candidate.remote_preference;
  if (job.remote && (preference == "remote" || preference == "flexible")) return 100;
  for (const auto& place : candidate.locations) {
    if (job.location.find(place) != std::string::npos) return 100;
  }
  if (job.remote) return preference == "onsite" ? 60 : 80;
  if (!preference && candidate.locations.empty()) return 60;
  return preference == "flexible" ? 60 : 30;
}

// The job's data is searched as it is stored (JSON text): description, technologies,
// requirements and tags are all in it, and reading it whole is far cheaper than taking it
// apart row by row.
constexpr std::string_view facts_sql = R"sql(
SELECT j.id, lower(j.title), lower(j.company), lower(j.location), j.remote, j.experience_level,
  lower(j.title || ' ' || j.data)
FROM jobs j
WHERE j.archived_at IS NULL AND j.id NOT IN (SELECT job_id FROM saved_jobs)
  AND j.id NOT IN (SELECT job_id FROM job_applications WHERE job_id IS NOT NULL)
ORDER BY j.posted_date DESC, j.id
)sql";

}  // namespace

Result<CandidateProfile> load_candidate_profile(Connection& connection) {
  auto stored = load_document(connection, DocumentTable::user_profile);
  if (!stored) return fail(stored.error());
  const json& profile = stored->data;
  CandidateProfile candidate;
  add_all(candidate.skills, profile, "technicalSkills");
  const json gaming = profile.value("gamingExperience", json::object());
  add_all(candidate.skills, gaming, "gameEngines");
  if (gaming.is_object() && gaming.contains("specializations") &&
      gaming["specializations"].is_array()) {
    for (const auto& item : gaming["specializations"]) {
      // Role ids read as words: "gameplay-programming" is found as "gameplay programming".
      if (item.is_string()) {
        auto words = item.get<std::string>();
        std::ranges::replace(words, '-', ' ');
        add_lowered(candidate.roles, words);
      }
    }
  }
  if (auto level = text_at(gaming, "experienceLevel")) candidate.experience_level = *level;
  const json goals = profile.value("careerGoals", json::object());
  add_all(candidate.locations, goals, "preferredLocations");
  add_all(candidate.roles, goals, "desiredRoles");
  if (auto preference = text_at(goals, "remotePreference"))
    candidate.remote_preference = *preference;
  if (auto role = text_at(profile, "currentRole")) add_lowered(candidate.roles, *role);
  if (auto done = add_column_values(connection,
                                    "SELECT transferable_skill FROM skill_mappings "
                                    "ORDER BY confidence DESC, id",
                                    candidate.skills);
      !done) {
    return fail(done.error());
  }
  if (auto done = add_column_values(
          connection,
          "SELECT j.company FROM saved_jobs s JOIN jobs j ON j.id = s.job_id ORDER BY s.saved_at",
          candidate.saved_companies);
      !done) {
    return fail(done.error());
  }
  if (auto done =
          add_column_values(connection,
                            "SELECT t.value FROM saved_jobs s JOIN jobs j ON j.id = s.job_id, "
                            "json_each(j.data, '$.technologies') t ORDER BY s.saved_at",
                            candidate.saved_technologies);
      !done) {
    return fail(done.error());
  }
  return candidate;
}

JobScore score_job(const CandidateProfile& candidate, const JobFacts& job) {
  JobScore score{.job_id = job.id};
  if (candidate.skills.empty()) {
    score.skills = 50;
  } else {
    const auto matched = std::ranges::count_if(
        candidate.skills, [&](const std::string& skill) { return contains_term(job.text, skill); });
    const auto wanted = std::min<std::size_t>(candidate.skills.size(), 5);
    score.skills = static_cast<int>(std::min(
        100.0, std::round(100.0 * static_cast<double>(matched) / static_cast<double>(wanted))));
  }
  score.experience = experience_fit(candidate.experience_level, job.experience_level);
  score.location = location_fit(candidate, job);
  int bonus = 0;
  if (std::ranges::any_of(candidate.roles, [&](const std::string& role) {
        return contains_term(job.title, role);
      })) {
    bonus += 10;
  }
  if (std::ranges::find(candidate.saved_companies, job.company) !=
      candidate.saved_companies.end()) {
    bonus += 5;
  }
  if (std::ranges::any_of(candidate.saved_technologies, [&](const std::string& technology) {
        return contains_term(job.text, technology);
      })) {
    bonus += 5;
  }
  score.score =
      std::min(100, static_cast<int>(std::round(0.5 * score.skills + 0.25 * score.experience +
                                                0.25 * score.location)) +
                        bonus);
  return score;
}

Result<std::vector<JobScore>> rank_jobs(Connection& connection, const CandidateProfile& candidate,
                                        std::size_t limit) {
  auto statement = connection.prepare(facts_sql);
  if (!statement) return fail(statement.error());
  std::vector<JobScore> scores;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto& r = *statement;
    const JobFacts facts{r.text(0),         r.text(1),          r.text(2), r.text(3),
                         r.integer(4) != 0, r.optional_text(5), r.text(6)};
    scores.push_back(score_job(candidate, facts));
  }
  // Rows come newest first; a stable sort keeps that order among equal scores.
  std::ranges::stable_sort(scores, std::ranges::greater{}, &JobScore::score);
  if (scores.size() > limit) scores.resize(limit);
  return scores;
}

Result<json> recommendations_answer(Connection& connection, std::size_t limit) {
  auto matched = connection.prepare(
      "SELECT id FROM jobs WHERE match_score IS NOT NULL AND archived_at IS NULL "
      "AND id NOT IN (SELECT job_id FROM saved_jobs) "
      "AND id NOT IN (SELECT job_id FROM job_applications WHERE job_id IS NOT NULL) "
      "ORDER BY match_score DESC, posted_date DESC, id LIMIT ?1");
  if (!matched) return fail(matched.error());
  matched->bind(1, static_cast<std::int64_t>(limit));
  std::vector<std::string> ai_ids;
  while (true) {
    auto row = matched->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    ai_ids.push_back(matched->text(0));
  }
  auto candidate = load_candidate_profile(connection);
  if (!candidate) return fail(candidate.error());
  auto ranked = rank_jobs(connection, *candidate, limit + ai_ids.size());
  if (!ranked) return fail(ranked.error());

  std::vector<std::string> ids = ai_ids;
  std::map<std::string, JobScore> profile_scores;
  for (const auto& score : *ranked) {
    if (ids.size() >= limit) break;
    if (std::ranges::find(ids, score.job_id) != ids.end()) continue;
    ids.push_back(score.job_id);
    profile_scores[score.job_id] = score;
  }
  auto records = job_records(connection, ids);
  if (!records) return fail(records.error());
  for (auto& record : *records) {
    const auto found = profile_scores.find(record["id"].get<std::string>());
    if (found == profile_scores.end()) {
      record["matchSource"] = "ai";
      continue;
    }
    record["matchScore"] = found->second.score;
    record["breakdown"] = {{"skills", found->second.skills},
                           {"experience", found->second.experience},
                           {"location", found->second.location}};
    record["matchSource"] = "profile";
  }
  return json{{"recommendations", std::move(*records)}};
}

}  // namespace korvane::server
