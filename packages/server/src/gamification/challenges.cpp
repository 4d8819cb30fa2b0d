#include "gamification/challenges.hpp"

#include <algorithm>

#include "gamification/activity.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Slot 0: job search, slot 1: growth, slot 2: engagement.
constexpr std::array<ChallengeTemplate, 10> templates{{
    {"save-jobs",
     "Curate the Shortlist",
     "Save 2 jobs to your shortlist.",
     "🔖",
     "job_search",
     30,
     2,
     {"job_saved", ""}},
    {"apply-job",
     "Send One Out",
     "Record an application to a job.",
     "📨",
     "job_search",
     50,
     1,
     {"job_applied", ""}},
    {"refresh-feed",
     "Fresh Leads",
     "Refresh the job feed from your sources.",
     "🔄",
     "job_search",
     20,
     1,
     {"jobs_refreshed", ""}},
    {"focused-search",
     "Focused Search",
     "Search the job board with at least one filter.",
     "🔍",
     "job_search",
     15,
     1,
     {"pipeline_job_search", ""}},
    {"ai-match",
     "Let AI Match You",
     "Score jobs against your resume with AI.",
     "🤖",
     "skill_building",
     30,
     1,
     {"jobs_matched", ""}},
    {"profile-tune",
     "Tune Your Profile",
     "Update your profile.",
     "👤",
     "profile",
     15,
     1,
     {"profile_updated", ""}},
    {"resume-polish",
     "Polish Your Resume",
     "Save changes to a resume.",
     "📝",
     "profile",
     25,
     1,
     {"pipeline_resume_save", "resume_updated"}},
    {"skill-analysis",
     "Know Your Strengths",
     "Run an AI skill analysis.",
     "🧠",
     "skill_building",
     35,
     1,
     {"skills_ai_analysis_completed", ""}},
    {"warm-up", "Warm-up", "Log 3 career actions today.", "✨", "engagement", 25, 3, {"*", ""}},
    {"daily-momentum",
     "Daily Momentum",
     "Log 5 career actions today.",
     "⚡",
     "engagement",
     40,
     5,
     {"*", ""}},
}};
constexpr std::array<std::span<const ChallengeTemplate>, 3> slots{
    std::span(templates).subspan(0, 4), std::span(templates).subspan(4, 4),
    std::span(templates).subspan(8, 2)};

Result<std::int64_t> day_progress(Connection& connection, const ChallengeTemplate& challenge,
                                  const std::string& from, const std::string& to) {
  auto statement = connection.prepare(R"sql(
SELECT count(DISTINCT action || ':' || coalesce(subject, id)) FROM activity_events
WHERE created_at >= ?1 AND created_at < ?2
  AND ((?3 = '*' AND action NOT IN ('challenge_completed', 'achievement_unlocked'))
       OR action = ?3 OR action = ?4)
)sql");
  if (!statement) return fail(statement.error());
  statement->bind_all(from, to, challenge.actions[0], challenge.actions[1]);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

const ChallengeTemplate* template_of(std::string_view key) {
  for (const auto& challenge : templates) {
    if (challenge.key == key) return &challenge;
  }
  return nullptr;
}

struct DayWindow {
  std::string date;
  std::string from;  // ISO-8601 UTC bounds of the local day
  std::string to;
};

DayWindow day_window(SystemTime now) {
  const auto today = local_date(now);
  const auto start = local_day_start(today).value_or(now);
  const auto end = local_day_start(add_days(today, 1)).value_or(now + std::chrono::hours(24));
  return {today, iso8601(start), iso8601(end)};
}

Outcome ensure_day(Connection& connection, const DayWindow& day, const std::string& now) {
  for (const auto* challenge : challenges_of_day(day.date)) {
    auto statement = connection.prepare(R"sql(
INSERT OR IGNORE INTO challenges (id, name, description, icon, category, xp_reward, goal,
                                  progress, valid_until, data, created_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9, ?10)
)sql");
    if (!statement) return fail(statement.error());
    const json data{{"date", day.date}, {"template", challenge->key}};
    if (auto done =
            statement
                ->bind_all("daily-" + day.date + "-" + std::string(challenge->key), challenge->name,
                           challenge->description, challenge->icon, challenge->category,
                           challenge->xp_reward, challenge->goal, day.to, data.dump(), now)
                .run();
        !done) {
      return done;
    }
  }
  return {};
}

struct ChallengeRow {
  json record;
  std::string date;
  std::string template_key;
  bool completed = false;
};

// Reads challenges (all of a day, or one by id) and brings the progress of open ones up to
// date with the history of their day.
Result<std::vector<ChallengeRow>> load_rows(Connection& connection,
                                            std::optional<std::string_view> date,
                                            std::optional<std::string_view> id,
                                            const DayWindow& today) {
  auto statement = connection.prepare(R"sql(
SELECT id, name, description, icon, category, xp_reward, goal, progress, valid_until,
       completed_at, json_extract(data, '$.date'), json_extract(data, '$.template')
FROM challenges
WHERE (?1 IS NULL OR json_extract(data, '$.date') = ?1) AND (?2 IS NULL OR id = ?2)
ORDER BY rowid
)sql");
  if (!statement) return fail(statement.error());
  statement->bind(1, date);
  statement->bind(2, id);
  std::vector<ChallengeRow> rows;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto& r = *statement;
    ChallengeRow entry;
    entry.completed = !r.is_null(9);
    entry.date = r.optional_text(10).value_or("");
    entry.template_key = r.optional_text(11).value_or("");
    entry.record = {{"id", r.text(0)},          {"name", r.text(1)},
                    {"description", r.text(2)}, {"icon", r.text(3)},
                    {"iconType", "emoji"},      {"category", r.text(4)},
                    {"xpReward", r.integer(5)}, {"goal", r.integer(6)},
                    {"progress", r.integer(7)}, {"completed", entry.completed}};
    if (!r.is_null(8)) entry.record["validUntil"] = r.text(8);
    if (entry.completed) entry.record["completedAt"] = r.text(9);
    rows.push_back(std::move(entry));
  }
  for (auto& row : rows) {
    const auto* challenge = template_of(row.template_key);
    if (row.completed || challenge == nullptr || row.date != today.date) continue;
    auto progress = day_progress(connection, *challenge, today.from, today.to);
    if (!progress) return fail(progress.error());
    const auto capped = std::min(*progress, challenge->goal);
    if (capped == row.record["progress"].get<std::int64_t>()) continue;
    row.record["progress"] = capped;
    auto update = connection.prepare("UPDATE challenges SET progress = ?2 WHERE id = ?1");
    if (!update) return fail(update.error());
    if (auto done = update->bind_all(row.record["id"].get<std::string>(), capped).run(); !done) {
      return fail(done.error());
    }
  }
  return rows;
}

}  // namespace

std::span<const ChallengeTemplate> challenge_templates() {
  return templates;
}

std::array<const ChallengeTemplate*, 3> challenges_of_day(const std::string& date) {
  // Days since the epoch: consecutive days take consecutive templates of each slot.
  const auto start = parse_timestamp(date).value_or(SystemTime{});
  const auto day = static_cast<std::size_t>(
      std::chrono::duration_cast<std::chrono::days>(start.time_since_epoch()).count());
  std::array<const ChallengeTemplate*, 3> picked{};
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    picked[slot] = &slots[slot][(day + slot) % slots[slot].size()];
  }
  return picked;
}

Result<json> daily_challenges_answer(Connection& connection, SystemTime now) {
  const auto today = day_window(now);
  // Challenges unlock with the first career action: a brand-new workspace shows its
  // onboarding instead of a challenge nobody has started towards.
  auto started = has_progress(connection);
  if (!started) return fail(started.error());
  if (!*started) return json{{"challenges", json::array()}, {"date", today.date}};
  if (auto done = ensure_day(connection, today, iso8601(now)); !done) return fail(done.error());
  auto rows = load_rows(connection, today.date, std::nullopt, today);
  if (!rows) return fail(rows.error());
  json challenges = json::array();
  for (auto& row : *rows) challenges.push_back(std::move(row.record));
  return json{{"challenges", std::move(challenges)}, {"date", today.date}};
}

Result<json> complete_challenge(Connection& connection, std::string_view id, SystemTime now) {
  const auto today = day_window(now);
  auto rows = load_rows(connection, std::nullopt, id, today);
  if (!rows) return fail(rows.error());
  if (rows->empty()) return fail(Status::not_found("Challenge not found"));
  auto& row = rows->front();
  if (row.completed) return fail(Status::conflict("This challenge is already completed"));
  if (row.date != today.date) {
    return fail(Status::conflict("This challenge belonged to " + row.date + " and has expired"));
  }
  const auto goal = row.record["goal"].get<std::int64_t>();
  const auto progress = row.record["progress"].get<std::int64_t>();
  if (progress < goal) {
    return fail(
        Status::conflict("This challenge is not ready to claim: " + std::to_string(progress) +
                         " of " + std::to_string(goal) + " done"));
  }
  const auto timestamp = iso8601(now);
  auto statement =
      connection.prepare("UPDATE challenges SET completed_at = ?2, progress = goal WHERE id = ?1");
  if (!statement) return fail(statement.error());
  if (auto done = statement->bind_all(id, timestamp).run(); !done) return fail(done.error());
  const auto category = row.record["category"].get<std::string>();
  auto recorded = record_action(connection,
                                {.action = actions::challenge_completed,
                                 .category = category,
                                 .xp = row.record["xpReward"].get<std::int64_t>(),
                                 .subject = std::string(id)},
                                now);
  if (!recorded) return fail(recorded.error());
  row.record["completed"] = true;
  row.record["completedAt"] = timestamp;
  row.record["progress"] = goal;
  return json{{"challenge", row.record},
              {"xpAwarded", recorded->xp_awarded},
              {"xp", recorded->xp},
              {"unlockedAchievements", recorded->unlocked_achievements}};
}

}  // namespace korvane::server
