#include "gamification/activity.hpp"

#include <algorithm>

#include "gamification/achievements.hpp"
#include "gamification/levels.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

struct ProgressRow {
  std::int64_t xp = 0;
  std::int64_t streak = 0;
  std::int64_t longest = 0;
  std::optional<std::string> last_active;
};

// Reads the single boolean a "SELECT EXISTS (…)" statement answers.
Result<bool> read_exists(Statement& statement) {
  auto row = statement.step();
  if (!row) return fail(row.error());
  const bool found = statement.integer(0) != 0;
  if (auto done = statement.run(); !done) return fail(done.error());
  return found;
}

Result<ProgressRow> load_progress_row(Connection& connection, const std::string& now) {
  auto created = connection.prepare(
      "INSERT OR IGNORE INTO gamification_progress (id, updated_at) VALUES ('default', ?1)");
  if (!created) return fail(created.error());
  if (auto done = created->bind_all(now).run(); !done) return fail(done.error());
  auto statement = connection.prepare(
      "SELECT xp, current_streak, longest_streak, last_active_date FROM gamification_progress "
      "WHERE id = 'default'");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  ProgressRow progress{statement->integer(0), statement->integer(1), statement->integer(2),
                       statement->optional_text(3)};
  if (auto done = statement->run(); !done) return fail(done.error());
  return progress;
}

Outcome append_event(Connection& connection, std::string_view action, std::string_view category,
                     std::int64_t xp, const std::optional<std::string>& subject,
                     const std::string& now) {
  auto statement = connection.prepare(
      "INSERT INTO activity_events (action, category, xp, subject, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!statement) return fail(statement.error());
  return statement->bind_all(action, category, xp, subject, now).run();
}

// Unlocks every achievement the progress now earns; an unlock's reward can earn a level
// achievement in turn, so it repeats until nothing new is unlocked.
Outcome unlock_achievements(Connection& connection, ProgressRow& progress, const std::string& now,
                            std::vector<std::string>& unlocked) {
  auto already = unlocked_achievement_ids(connection);
  if (!already) return fail(already.error());
  for (bool changed = true; changed;) {
    changed = false;
    auto metrics =
        read_achievement_metrics(connection, progress.streak, level_for_xp(progress.xp).level);
    if (!metrics) return fail(metrics.error());
    for (const auto& achievement : achievement_definitions()) {
      if (std::ranges::find(*already, achievement.id) != already->end()) continue;
      if (metrics->value(achievement.metric) < achievement.threshold) continue;
      if (auto done = store_unlock(connection, achievement, now); !done) return done;
      if (auto done =
              append_event(connection, actions::achievement_unlocked, action_category::engagement,
                           achievement.xp_reward, std::string(achievement.id), now);
          !done) {
        return done;
      }
      progress.xp += achievement.xp_reward;
      already->emplace_back(achievement.id);
      unlocked.emplace_back(achievement.id);
      changed = true;
    }
  }
  return {};
}

}  // namespace

std::int64_t current_streak(std::int64_t stored, const std::optional<std::string>& last_active,
                            const std::string& today) {
  if (!last_active) return 0;
  return *last_active == today || *last_active == add_days(today, -1) ? stored : 0;
}

Result<ActionOutcome> record_action(Connection& connection, const Action& action, SystemTime now) {
  const std::string timestamp = iso8601(now);
  const std::string today = local_date(now);
  auto progress = load_progress_row(connection, timestamp);
  if (!progress) return fail(progress.error());
  ActionOutcome outcome;
  outcome.level_before = level_for_xp(progress->xp).level;

  if (auto done = append_event(connection, action.action, action.category, action.xp,
                               action.subject, timestamp);
      !done) {
    return fail(done.error());
  }
  if (progress->last_active != today) {
    progress->streak = progress->last_active == add_days(today, -1) ? progress->streak + 1 : 1;
    progress->last_active = today;
  }
  progress->longest = std::max(progress->longest, progress->streak);
  const auto xp_before = progress->xp;
  progress->xp += action.xp;
  if (auto done =
          unlock_achievements(connection, *progress, timestamp, outcome.unlocked_achievements);
      !done) {
    return fail(done.error());
  }

  auto statement = connection.prepare(
      "UPDATE gamification_progress SET xp = ?1, current_streak = ?2, longest_streak = ?3, "
      "last_active_date = ?4, updated_at = ?5 WHERE id = 'default'");
  if (!statement) return fail(statement.error());
  if (auto done = statement
                      ->bind_all(progress->xp, progress->streak, progress->longest,
                                 progress->last_active, timestamp)
                      .run();
      !done) {
    return fail(done.error());
  }
  outcome.xp = progress->xp;
  outcome.xp_awarded = progress->xp - xp_before;
  outcome.level_after = level_for_xp(progress->xp).level;
  return outcome;
}

Result<bool> action_recorded(Connection& connection, std::string_view action,
                             std::optional<std::string_view> subject,
                             std::optional<std::string_view> since) {
  auto statement = connection.prepare(
      "SELECT EXISTS (SELECT 1 FROM activity_events WHERE action = ?1 "
      "AND (?2 IS NULL OR subject = ?2) AND (?3 IS NULL OR created_at >= ?3))");
  if (!statement) return fail(statement.error());
  statement->bind(1, action);
  if (subject) {
    statement->bind(2, *subject);
  } else {
    statement->bind(2, nullptr);
  }
  if (since) {
    statement->bind(3, *since);
  } else {
    statement->bind(3, nullptr);
  }
  return read_exists(*statement);
}

Result<bool> has_progress(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT EXISTS (SELECT 1 FROM activity_events) "
      "OR EXISTS (SELECT 1 FROM gamification_progress WHERE xp > 0)");
  if (!statement) return fail(statement.error());
  return read_exists(*statement);
}

}  // namespace korvane::server
