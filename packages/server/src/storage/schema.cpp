#include "storage/schema.hpp"

#include <array>
#include <string>
#include <vector>

#include "storage/change_counters.hpp"
#include "storage/database.hpp"
#include "storage/search_triggers.hpp"

namespace korvane::server {
namespace {

// Column types: TEXT, INTEGER, REAL, BLOB as usual; BOOLEAN holds 0 or 1; JSONTEXT holds JSON
// text (it has TEXT affinity because the name contains "TEXT"). Backups read these declared
// types to carry each column faithfully, so a new table needs no backup code of its own.
constexpr std::string_view schema_v1_tables = R"sql(
CREATE TABLE settings (
  id TEXT PRIMARY KEY CHECK (id = 'default'),
  data JSONTEXT NOT NULL CHECK (json_valid(data) AND json_type(data) = 'object'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE secrets (
  name TEXT PRIMARY KEY,
  sealed BLOB NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE api_keys (
  id TEXT PRIMARY KEY,
  key_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  revoked_at TEXT
);
CREATE TABLE user_profile (
  id TEXT PRIMARY KEY CHECK (id = 'default'),
  data JSONTEXT NOT NULL CHECK (json_valid(data) AND json_type(data) = 'object'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE studios (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT '',
  size TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '',
  category TEXT,
  remote_work BOOLEAN,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE jobs (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  company TEXT NOT NULL,
  location TEXT NOT NULL,
  remote BOOLEAN NOT NULL DEFAULT 0,
  job_type TEXT NOT NULL DEFAULT 'full-time',
  experience_level TEXT,
  studio_type TEXT,
  studio_id TEXT REFERENCES studios(id) ON DELETE SET NULL,
  source TEXT,
  url TEXT,
  content_hash TEXT UNIQUE,
  posted_date TEXT NOT NULL,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX jobs_posted_date ON jobs(posted_date DESC);
CREATE INDEX jobs_studio ON jobs(studio_id);
CREATE TABLE saved_jobs (
  job_id TEXT PRIMARY KEY REFERENCES jobs(id) ON DELETE CASCADE,
  notes TEXT,
  saved_at TEXT NOT NULL
);
CREATE TABLE job_applications (
  id TEXT PRIMARY KEY,
  job_id TEXT REFERENCES jobs(id) ON DELETE SET NULL,
  status TEXT NOT NULL DEFAULT 'applied' CHECK (status IN
    ('applied', 'screening', 'interviewing', 'offered', 'accepted', 'rejected', 'withdrawn')),
  notes TEXT,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  applied_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX job_applications_job ON job_applications(job_id);
CREATE TABLE resumes (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  template TEXT NOT NULL DEFAULT 'modern',
  is_default BOOLEAN NOT NULL DEFAULT 0,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE cover_letters (
  id TEXT PRIMARY KEY,
  company TEXT NOT NULL,
  position TEXT NOT NULL,
  template TEXT NOT NULL DEFAULT 'professional',
  resume_id TEXT REFERENCES resumes(id) ON DELETE SET NULL,
  job_id TEXT REFERENCES jobs(id) ON DELETE SET NULL,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE portfolios (
  id TEXT PRIMARY KEY,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE portfolio_projects (
  id TEXT PRIMARY KEY,
  portfolio_id TEXT NOT NULL REFERENCES portfolios(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  featured BOOLEAN NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX portfolio_projects_order ON portfolio_projects(portfolio_id, sort_order);
CREATE TABLE skill_mappings (
  id TEXT PRIMARY KEY,
  game_expression TEXT NOT NULL,
  transferable_skill TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT 'technical',
  confidence REAL NOT NULL DEFAULT 50,
  demand_level TEXT NOT NULL DEFAULT 'medium',
  verified BOOLEAN NOT NULL DEFAULT 0,
  ai_generated BOOLEAN NOT NULL DEFAULT 0,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE interview_sessions (
  id TEXT PRIMARY KEY,
  studio_id TEXT NOT NULL,
  job_id TEXT REFERENCES jobs(id) ON DELETE SET NULL,
  role TEXT,
  studio_name TEXT,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN
    ('preparing', 'active', 'paused', 'completed', 'cancelled')),
  score REAL,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  started_at TEXT NOT NULL,
  ended_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX interview_sessions_created ON interview_sessions(created_at);
CREATE TABLE gamification_progress (
  id TEXT PRIMARY KEY CHECK (id = 'default'),
  xp INTEGER NOT NULL DEFAULT 0 CHECK (xp >= 0),
  current_streak INTEGER NOT NULL DEFAULT 0,
  longest_streak INTEGER NOT NULL DEFAULT 0,
  last_active_date TEXT,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  updated_at TEXT NOT NULL
);
CREATE TABLE activity_events (
  id INTEGER PRIMARY KEY,
  action TEXT NOT NULL,
  category TEXT,
  xp INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX activity_events_created ON activity_events(created_at);
CREATE TABLE achievements (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  icon TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT 'progress',
  rarity TEXT NOT NULL DEFAULT 'common',
  xp_reward INTEGER NOT NULL DEFAULT 0,
  hidden BOOLEAN NOT NULL DEFAULT 0,
  unlocked_at TEXT,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data))
);
CREATE TABLE challenges (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  icon TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT 'engagement',
  xp_reward INTEGER NOT NULL DEFAULT 0,
  goal INTEGER NOT NULL DEFAULT 1,
  progress INTEGER NOT NULL DEFAULT 0,
  valid_until TEXT,
  completed_at TEXT,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL
);
CREATE TABLE chat_sessions (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT '',
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE chat_messages (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES chat_sessions(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('user', 'assistant', 'system')),
  content TEXT NOT NULL,
  provider TEXT,
  model TEXT,
  data JSONTEXT NOT NULL DEFAULT '{}' CHECK (json_valid(data)),
  created_at TEXT NOT NULL
);
CREATE INDEX chat_messages_session ON chat_messages(session_id, created_at);
CREATE TABLE ai_usage (
  id INTEGER PRIMARY KEY,
  provider TEXT NOT NULL,
  model TEXT,
  purpose TEXT,
  prompt_tokens INTEGER NOT NULL DEFAULT 0,
  completion_tokens INTEGER NOT NULL DEFAULT 0,
  latency_ms INTEGER,
  success BOOLEAN NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE TABLE automation_runs (
  id TEXT PRIMARY KEY CHECK (length(trim(id)) BETWEEN 8 AND 128),
  type TEXT NOT NULL CHECK (type IN ('scrape', 'job_apply', 'email')),
  status TEXT NOT NULL CHECK (status IN ('pending', 'running', 'success', 'error', 'cancelled')),
  job_id TEXT,
  user_id TEXT,
  input JSONTEXT CHECK (input IS NULL OR json_valid(input)),
  output JSONTEXT CHECK (output IS NULL OR json_valid(output)),
  screenshots JSONTEXT CHECK (screenshots IS NULL OR json_valid(screenshots)),
  error JSONTEXT CHECK (error IS NULL OR json_valid(error)),
  progress INTEGER CHECK (progress IS NULL OR progress >= 0),
  current_step INTEGER,
  total_steps INTEGER,
  started_at TEXT,
  completed_at TEXT,
  exit_code INTEGER,
  timed_out BOOLEAN NOT NULL DEFAULT 0,
  aborted BOOLEAN NOT NULL DEFAULT 0,
  execution_ms INTEGER,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX automation_runs_created ON automation_runs(created_at DESC);
CREATE TABLE automation_run_events (
  run_id TEXT NOT NULL REFERENCES automation_runs(id) ON DELETE CASCADE,
  sequence INTEGER NOT NULL CHECK (sequence >= 0),
  event_type TEXT NOT NULL CHECK (event_type IN ('progress', 'result', 'error')),
  event JSONTEXT NOT NULL CHECK (json_valid(event)),
  created_at TEXT NOT NULL,
  PRIMARY KEY (run_id, sequence)
);

CREATE TABLE search_documents (
  doc_id INTEGER PRIMARY KEY,
  type TEXT NOT NULL,
  record_id TEXT NOT NULL,
  UNIQUE (type, record_id)
);
CREATE VIRTUAL TABLE search_index USING fts5(
  title, subtitle, body,
  tokenize = 'unicode61 remove_diacritics 2',
  prefix = '2 3'
);
)sql";

std::vector<SearchSource> search_sources_v1() {
  return {
      {"jobs", "jobs", "{row}.title", "{row}.company || ' · ' || {row}.location",
       words({"json_extract({row}.data, '$.description')", json_words("data", "$.technologies"),
              json_words("data", "$.requirements"), json_words("data", "$.tags")})},
      {"studios", "studios", "{row}.name", "trim({row}.type || ' · ' || {row}.location, ' ·')",
       words({"json_extract({row}.data, '$.description')", json_words("data", "$.technologies"),
              json_words("data", "$.games")})},
      {"skills", "skill_mappings", "{row}.transferable_skill", "{row}.game_expression",
       words({"{row}.category", json_words("data", "$.industryApplications")})},
      {"resumes", "resumes", "CASE WHEN {row}.name <> '' THEN {row}.name ELSE 'Resume' END",
       "json_extract({row}.data, '$.personalInfo.name')",
       words({"json_extract({row}.data, '$.summary')", json_words("data", "$.skills.technical"),
              json_words("data", "$.skills.soft"), json_words("data", "$.skills.gaming"),
              "(SELECT group_concat(coalesce(json_extract(value, '$.title'), '') || ' ' || "
              "coalesce(json_extract(value, '$.company'), ''), ' ') "
              "FROM json_each({row}.data, '$.experience'))"})},
      {"cover-letters", "cover_letters", "{row}.position", "{row}.company",
       json_words("data", "$.content")},
      {"portfolio-projects", "portfolio_projects", "{row}.title",
       "json_extract({row}.data, '$.role')",
       words({"{row}.description", json_words("data", "$.technologies"),
              json_words("data", "$.engines"), json_words("data", "$.tags")})},
      {"interview-sessions", "interview_sessions",
       "coalesce({row}.role, json_extract({row}.data, '$.config.roleType'), 'Interview')",
       "{row}.studio_name",
       words({"json_extract({row}.data, '$.overallFeedback')",
              json_words("data", "$.config.focusAreas"),
              json_words("data", "$.config.technologies")})},
      {"automation-runs", "automation_runs",
       "CASE {row}.type WHEN 'scrape' THEN 'Scrape run' WHEN 'job_apply' THEN "
       "'Job application run' ELSE 'Email response run' END",
       "{row}.status", words({"{row}.id", "{row}.input", "{row}.error"})},
  };
}

std::string schema_v1() {
  std::string sql(schema_v1_tables);
  for (const auto& source : search_sources_v1()) sql += search_triggers_sql(source);
  return sql;
}

// Job matching scores and the subject of an action (the job saved, the challenge claimed),
// so rewards given once per subject can be checked.
std::string schema_v2() {
  return R"sql(
ALTER TABLE jobs ADD COLUMN match_score REAL;
ALTER TABLE jobs ADD COLUMN match_details JSONTEXT
  CHECK (match_details IS NULL OR json_valid(match_details));
ALTER TABLE activity_events ADD COLUMN subject TEXT;
CREATE INDEX activity_events_action ON activity_events(action, subject);
CREATE INDEX jobs_company ON jobs(company);
)sql";
}

// Stale jobs: when a source last listed each job (nothing for rows written before: their last
// update stands in) and when it left the job list for not being listed. Saving or applying
// to a job brings it back to the list whoever writes the row. Change counters let answers
// kept in memory notice every write.
std::string schema_v3() {
  static constexpr std::array<std::string_view, 5> counted{"jobs", "saved_jobs",
                                                           "job_applications", "studios",
                                                           "settings"};
  return R"sql(
ALTER TABLE jobs ADD COLUMN last_seen_at TEXT;
ALTER TABLE jobs ADD COLUMN archived_at TEXT;
CREATE TRIGGER saved_jobs_keep_listed AFTER INSERT ON saved_jobs BEGIN
  UPDATE jobs SET archived_at = NULL WHERE id = NEW.job_id AND archived_at IS NOT NULL;
END;
CREATE TRIGGER job_applications_keep_listed AFTER INSERT ON job_applications BEGIN
  UPDATE jobs SET archived_at = NULL WHERE id = NEW.job_id AND archived_at IS NOT NULL;
END;
CREATE TRIGGER job_applications_keep_listed_on_update AFTER UPDATE OF job_id ON job_applications
BEGIN
  UPDATE jobs SET archived_at = NULL WHERE id = NEW.job_id AND archived_at IS NOT NULL;
END;
)sql" + change_counter_sql(counted, true);
}

// Automation: runs scheduled for later (run_at; a queued run has none) and the job-apply
// safeguards (submit or stop for review, daily cap, companies never applied to).
std::string schema_v4() {
  return R"sql(
ALTER TABLE automation_runs ADD COLUMN run_at TEXT;
CREATE INDEX automation_runs_queue ON automation_runs(status, run_at);
CREATE TABLE automation_apply_policy (
  id TEXT PRIMARY KEY CHECK (id = 'default'),
  data JSONTEXT NOT NULL CHECK (json_valid(data) AND json_type(data) = 'object'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql";
}

// Answers kept in memory that show which credentials are stored (the settings record) or what
// the search index holds must notice writes to those tables too.
std::string schema_v5() {
  static constexpr std::array<std::string_view, 2> counted{"secrets", "search_documents"};
  return change_counter_sql(counted, false);
}

struct Migration {
  int version;
  std::string (*sql)();
};

// Append only: a released migration never changes, later schema work adds a new version.
constexpr std::array migrations{Migration{1, schema_v1}, Migration{2, schema_v2},
                                Migration{3, schema_v3}, Migration{4, schema_v4},
                                Migration{5, schema_v5}};

constexpr std::array<std::string_view, 22> backup_table_names{
    "settings",
    "user_profile",
    "studios",
    "jobs",
    "saved_jobs",
    "job_applications",
    "resumes",
    "cover_letters",
    "portfolios",
    "portfolio_projects",
    "skill_mappings",
    "interview_sessions",
    "gamification_progress",
    "activity_events",
    "achievements",
    "challenges",
    "chat_sessions",
    "chat_messages",
    "ai_usage",
    "automation_runs",
    "automation_run_events",
    "automation_apply_policy",
};

constexpr std::array<std::string_view, 5> excluded_table_names{
    "secrets", "api_keys", "search_documents", "search_index", "change_counters"};

Result<int> user_version(Connection& connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return static_cast<int>(statement->integer(0));
}

}  // namespace

int latest_schema_version() {
  return migrations.back().version;
}

std::span<const std::string_view> backup_tables() {
  return backup_table_names;
}

std::span<const std::string_view> tables_outside_backup() {
  return excluded_table_names;
}

Outcome migrate(Connection& connection) {
  return migrate_to(connection, latest_schema_version());
}

Outcome migrate_to(Connection& connection, int version) {
  auto current = user_version(connection);
  if (!current) return fail(current.error());
  if (*current > latest_schema_version()) {
    return fail(Status::io_error("the database was written by a newer Korvane (schema " +
                                 std::to_string(*current) + ")"));
  }
  for (const auto& migration : migrations) {
    if (migration.version <= *current || migration.version > version) continue;
    const std::string script = "BEGIN IMMEDIATE;\n" + migration.sql() +
                               "\nPRAGMA user_version = " + std::to_string(migration.version) +
                               ";\nCOMMIT;";
    if (auto applied = connection.exec(script); !applied) {
      (void)connection.exec("ROLLBACK");
      return fail(applied.error());
    }
  }
  return {};
}

}  // namespace korvane::server
