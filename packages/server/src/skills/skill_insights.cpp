/*
 * Measures the user's evidence of skill against the role catalog and against job postings.
 * load_skill_evidence first gathers mappings, profile, resumes, portfolio and job counts into one
 * SkillEvidence, whose lower-case words text is what skills are searched in. role_fit turns that
 * into a score per role, which feeds both the pathways and the target roles of the readiness
 * report. Pathways add posting trends and salaries, readiness adds four category scores with tips,
 * and the job comparison uses the same words text for the skills of a single posting. Scores are
 * whole numbers from 0 to 100.
 */
#include "skills/skill_insights.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/text.hpp"
#include "jobs/job_store.hpp"
#include "skills/role_catalog.hpp"
#include "storage/database.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t pathway_count = 6;
constexpr std::size_t shown_skills = 8;
// Length of one window. Trends compare two of them, so postings are read twice as far back.
constexpr std::int64_t trend_window_days = 30;

// Answers a shared null instead of throwing when the key is missing or the value is no object.
// Calls can therefore be nested, as for careerGoals and desiredRoles, and JSON that failed to
// parse reads as if it had no members. The result points into the argument, which has to outlive
// it.
const json& member(const json& object, std::string_view key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  const auto found = object.find(key);
  return found == object.end() ? null_value : *found;
}

// Flattens nested values into one searchable text: ["Unity", "C#"] appends " unity | c# |". The
// bar keeps a term of several words from matching across two neighbouring entries. Object keys are
// dropped, and numbers, booleans and nulls add nothing.
void add_words(std::string& out, const json& value) {
  if (value.is_string()) {
    out += ' ' + to_lower(value.get<std::string>()) + " |";
  } else if (value.is_array() || value.is_object()) {
    for (const auto& item : value) add_words(out, item);
  }
}

// Accepts a list or a text typed by hand. An array counts by its size, while a text is split at
// semicolons and commas and blank pieces are skipped, so "A; B,, C" gives 3. Other types give 0.
int count_texts(const json& value) {
  if (value.is_array()) return static_cast<int>(value.size());
  if (value.is_string()) {
    int count = 0;
    std::size_t start = 0;
    const auto text = value.get<std::string>();
    while (start < text.size()) {
      auto end = text.find_first_of(";,", start);
      // The last piece has no separator after it; start then moves past the end and the loop
      // stops.
      if (end == std::string::npos) end = text.size();
      if (!trim(text.substr(start, end - start)).empty()) ++count;
      start = end + 1;
    }
    return count;
  }
  return 0;
}

// Meant for a count(*) query, which yields a row even on an empty table, so only a failing step is
// handled.
Result<std::int64_t> count_of(Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

// The order matters to figures_of, which takes the first skills it meets as the strongest. The id
// settles equal confidence, so results do not change between calls.
Outcome load_mappings(Connection& connection, SkillEvidence& evidence) {
  auto statement = connection.prepare(
      "SELECT id, category, confidence, transferable_skill, game_expression, verified, data "
      "FROM skill_mappings ORDER BY confidence DESC, id");
  if (!statement) return fail(statement.error());
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return {};
    // Parsing without exceptions: malformed data becomes a discarded value, and the mapping is
    // still loaded, with no industries and no evidence.
    const auto data = json::parse(statement->text_view(6), nullptr, false);
    SkillEvidence::Mapping mapping{.id = statement->text(0),
                                   .category = statement->text(1),
                                   .confidence = statement->real(2),
                                   .skill = statement->text(3),
                                   .words = {},
                                   .evidence = 0,
                                   .verified = statement->integer(5) != 0};
    // Gives for example "team leadership | led raids | health |" once the industries are added.
    // Each mapping keeps its own text so that a job comparison can tell which mapping proves a
    // skill.
    mapping.words = to_lower(statement->text(3)) + " | " + to_lower(statement->text(4)) + " |";
    add_words(mapping.words, member(data, "industryApplications"));
    if (member(data, "evidence").is_array()) {
      mapping.evidence = static_cast<int>(member(data, "evidence").size());
    }
    // Has to precede the move below, which leaves mapping.words unspecified.
    evidence.words += mapping.words;
    evidence.mappings.push_back(std::move(mapping));
  }
}

// Fills the part of the evidence that comes from the single profile document. Missing sections
// read as null and leave the matching fields at their defaults or at 0.
Outcome load_profile(Connection& connection, SkillEvidence& evidence) {
  auto stored = load_document(connection, DocumentTable::user_profile);
  if (!stored) return fail(stored.error());
  const json& profile = stored->data;
  add_words(evidence.words, member(profile, "technicalSkills"));
  add_words(evidence.words, member(profile, "softSkills"));
  const json& gaming = member(profile, "gamingExperience");
  // Engines serve twice: their names are searched as skills here, and their number counts towards
  // industry knowledge below.
  add_words(evidence.words, member(gaming, "gameEngines"));
  if (const auto& roles = member(gaming, "specializations"); roles.is_array()) {
    for (const auto& role : roles) {
      if (role.is_string()) evidence.specializations.push_back(role.get<std::string>());
    }
  }
  if (const auto& years = member(gaming, "yearsInGaming"); years.is_number()) {
    evidence.years_in_gaming = years.get<double>();
  }
  evidence.shipped_titles = count_texts(member(gaming, "shippedTitles"));
  evidence.engines = count_texts(member(gaming, "gameEngines"));
  // Kept apart from the general words, because wanting a role is no proof of having its skills.
  add_words(evidence.desired_roles, member(member(profile, "careerGoals"), "desiredRoles"));
  evidence.has_profile_summary = member(profile, "summary").is_string();
  return {};
}

Outcome load_resumes_and_portfolio(Connection& connection, SkillEvidence& evidence) {
  auto statement = connection.prepare(
      "SELECT json_extract(data, '$.skills'), json_extract(data, '$.experience') FROM resumes");
  if (!statement) return fail(statement.error());
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    // Counted before the columns are looked at, so a resume without skills still counts as a
    // resume.
    ++evidence.resumes;
    for (int column = 0; column < 2; ++column) {
      if (statement->is_null(column)) continue;
      const auto value = json::parse(statement->text_view(column), nullptr, false);
      if (column == 0) add_words(evidence.words, value);
      // From the work history only the technologies lists are used; the prose of an entry adds no
      // words.
      if (column == 1 && value.is_array()) {
        for (const auto& item : value) add_words(evidence.words, member(item, "technologies"));
      }
    }
  }
  auto projects = connection.prepare(
      "SELECT featured, json_extract(data, '$.technologies'), json_extract(data, '$.engines') "
      "FROM portfolio_projects");
  if (!projects) return fail(projects.error());
  for (;;) {
    auto row = projects->step();
    if (!row) return fail(row.error());
    if (!*row) return {};
    ++evidence.portfolio_projects;
    if (projects->integer(0) != 0) ++evidence.featured_projects;
    // Starts at 1 because column 0 is the featured flag.
    for (int column = 1; column < 3; ++column) {
      if (!projects->is_null(column)) {
        add_words(evidence.words, json::parse(projects->text_view(column), nullptr, false));
      }
    }
  }
}

// Limits first and rounds second, with halves going up: 62.5 becomes 63 and 110 becomes 100.
int clamp_score(double score) {
  return static_cast<int>(std::lround(std::clamp(score, 0.0, 100.0)));
}

// matching and missing together hold each skill of the role once, in catalog order.
struct RoleFit {
  int score = 0;
  std::vector<std::string> matching;
  std::vector<std::string> missing;
};

// Skill coverage is worth up to 55 points, the share of confidence in the role's categories up to
// 35, and stated aims up to 30 more. With 6 of 8 skills found, 120 of 200 confidence points in the
// role's categories and the role among the specializations, the score is 41.25 + 21 + 20 = 82.25,
// so 82. The full sum can reach 120, which is why it is clamped.
RoleFit role_fit(const Role& role, const SkillEvidence& evidence) {
  RoleFit fit;
  for (const auto skill : role.skills) {
    const bool found = contains_term(evidence.words, to_lower(skill));
    (found ? fit.matching : fit.missing).emplace_back(skill);
  }
  // Relies on the catalog giving each role at least one skill, as the divisor would be zero
  // otherwise.
  const double coverage =
      static_cast<double>(fit.matching.size()) / static_cast<double>(role.skills.size());
  double in_role = 0;
  double total = 0;
  for (const auto& mapping : evidence.mappings) {
    total += mapping.confidence;
    // Weighted by confidence, not by number: a mapping at 90 pulls as hard as nine at 10.
    if (std::ranges::find(role.categories, mapping.category) != role.categories.end()) {
      in_role += mapping.confidence;
    }
  }
  const double affinity = total > 0 ? in_role / total : 0;
  double bonus = 0;
  // Specializations are compared as exact role ids, whereas desired roles are free text and are
  // searched for the title.
  if (std::ranges::find(evidence.specializations, role.id) != evidence.specializations.end()) {
    bonus += 20;
  }
  if (contains_term(evidence.desired_roles, to_lower(role.title))) bonus += 10;
  fit.score = clamp_score(55 * coverage + 35 * affinity + bonus);
  return fit;
}

// Postings of each role in the last window and the one before, and their yearly salaries.
struct RoleMarket {
  int recent = 0;
  int earlier = 0;
  std::vector<double> salaries;  // midpoints, in the most common currency
  std::string currency;
};

struct JobRow {
  std::string title;  // lower case, with the tags
  // Compared as text with the window start, so both need the same year-first date form.
  std::string posted;
  // Null when the posting has no salary. Text that is not valid JSON gives a discarded value, and
  // member() treats both as having no fields.
  json salary;
};

// Title and tags are joined into one lower-case text for the title search. The coalesce is needed
// because joining with NULL in SQL would make the whole text NULL and lose the title. There is no
// upper bound, so a posting dated after today is read as well.
Result<std::vector<JobRow>> recent_jobs(Connection& connection, const std::string& since) {
  auto statement = connection.prepare(
      "SELECT lower(title || ' | ' || coalesce(json_extract(data, '$.tags'), '')), posted_date, "
      "json_extract(data, '$.salary') FROM jobs WHERE posted_date >= ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, since);
  std::vector<JobRow> rows;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return rows;
    rows.push_back({statement->text(0), statement->text(1),
                    statement->is_null(2)
                        ? json()
                        : json::parse(statement->text_view(2), nullptr, false)});
  }
}

// Makes an entry for each catalog role, even one without postings, and skill_pathways depends on
// that when it calls at(). The keys are views of the catalog's ids, so the catalog has to outlive
// the map.
std::map<std::string_view, RoleMarket> role_markets(const std::vector<JobRow>& jobs,
                                                   const std::string& window_start) {
  std::map<std::string_view, RoleMarket> markets;
  std::map<std::string, int> currencies;
  for (const auto& job : jobs) {
    if (const auto& currency = member(job.salary, "currency"); currency.is_string()) {
      ++currencies[currency.get<std::string>()];
    }
  }
  // Used when no posting names a currency. The choice is made over all postings, not per role, so
  // the pathways quote salaries in one currency.
  std::string common = "USD";
  int most = 0;
  for (const auto& [currency, count] : currencies) {
    // Strictly greater, and the map is sorted, so with three EUR and three USD postings EUR wins.
    if (count > most) {
      most = count;
      common = currency;
    }
  }
  for (const auto& role : role_catalog()) {
    RoleMarket market{.currency = common};
    for (const auto& job : jobs) {
      // A plain substring search in title and tags. One posting can match several roles and then
      // counts for each of them.
      const bool matches = std::ranges::any_of(role.job_titles, [&](std::string_view title) {
        return job.title.find(to_lower(title)) != std::string::npos;
      });
      if (!matches) continue;
      (job.posted >= window_start ? market.recent : market.earlier) += 1;
      const auto& min = member(job.salary, "min");
      const auto& max = member(job.salary, "max");
      const auto& currency = member(job.salary, "currency");
      // A salary without a frequency is taken as yearly, and below one without a currency is taken
      // to be in the common one. Other frequencies and currencies are left out rather than
      // converted.
      const bool yearly = !member(job.salary, "frequency").is_string() ||
                          member(job.salary, "frequency") == "yearly";
      if (min.is_number() && max.is_number() && yearly &&
          (!currency.is_string() || currency == common)) {
        // A range from 50000 to 70000 enters as 60000.
        market.salaries.push_back((min.get<double>() + max.get<double>()) / 2);
      }
    }
    markets[role.id] = std::move(market);
  }
  return markets;
}

// Asks for a change of more than a fifth plus half a posting, so small numbers do not swing too
// easily. After 10 earlier postings, 13 is growing and 7 is declining, with 8 to 12 stable; after
// 3, both 2 and 4 are still stable.
std::string_view trend_of(const RoleMarket& market) {
  if (market.recent == 0 && market.earlier == 0) return "stable";
  if (market.recent > market.earlier * 1.2 + 0.5) return "growing";
  if (market.recent < market.earlier * 0.8 - 0.5) return "declining";
  return "stable";
}

// Marks progress along the stages of the role's family from the fit score alone. With a score of
// 60 the first two stages are completed, the third is current and the fourth is neither.
json pathway_record(const Role& role, const RoleFit& fit, const RoleMarket& market) {
  json stages = json::array();
  const auto path = family_stages(role.family);
  // Allows for four stages, so a family may not have more. The last limit lies above the highest
  // score of 100, which keeps a fourth stage from ever being marked completed.
  static constexpr std::array<int, 4> done_at{25, 50, 75, 101};
  bool current_given = false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool completed = fit.score >= done_at[i];
    json stage{{"title", path[i].title},
               {"duration", path[i].duration},
               {"description", path[i].description},
               {"completed", completed},
               {"current", !completed && !current_given},
               {"outcomes", path[i].outcomes}};
    if (i == 0) stage["requirements"] = fit.missing;
    // Updated after the stage is built, so only the first stage not completed becomes current.
    current_given = current_given || !completed;
    stages.push_back(std::move(stage));
  }
  json skills = json::array();
  for (const auto skill : role.skills) {
    // Limits the list for display only; the score and matchingSkills take in all skills of the
    // role.
    if (skills.size() < shown_skills) skills.push_back(skill);
  }
  json pathway{{"id", role.id},
               {"title", role.title},
               {"description", role.description},
               {"detailedDescription", family_overview(role.family)},
               {"matchScore", fit.score},
               {"stages", std::move(stages)},
               {"requiredSkills", std::move(skills)},
               {"matchingSkills", fit.matching},
               {"estimatedTimeToEntry", role.time_to_entry},
               {"jobMarketTrend", trend_of(market)},
               {"openJobs", market.recent}};
  // The key is left out when no usable salary was found, and minmax needs a non-empty range. The
  // two figures are the lowest and highest midpoint, so midpoints of 60000, 75000 and 90000 give
  // 60000 and 90000.
  if (!market.salaries.empty()) {
    const auto [low, high] = std::ranges::minmax(market.salaries);
    pathway["averageSalary"] = {{"min", std::lround(low)},
                                {"max", std::lround(high)},
                                {"currency", market.currency}};
  }
  return pathway;
}

// The pointer refers into the role catalog and owns nothing, so the entry is valid only as long as
// the catalog's storage.
struct ScoredRole {
  const Role* role;
  RoleFit fit;
};

// Best score first. The stable sort leaves equal scores in catalog order, which keeps the choice
// of pathways the same from call to call.
std::vector<ScoredRole> ranked_roles(const SkillEvidence& evidence) {
  std::vector<ScoredRole> ranked;
  for (const auto& role : role_catalog()) ranked.push_back({&role, role_fit(role, evidence)});
  std::ranges::stable_sort(ranked, std::greater{}, [](const ScoredRole& r) { return r.fit.score; });
  return ranked;
}

// ---- readiness -------------------------------------------------------------------------

struct CategoryFigures {
  int count = 0;
  double average_confidence = 0;
  std::vector<std::string> top_skills;
};

// Sums up the mappings in the given categories. The mappings arrive by falling confidence, so the
// first three skills taken are the strongest; with no mapping the average is 0.
CategoryFigures figures_of(const SkillEvidence& evidence,
                           std::initializer_list<std::string_view> categories) {
  CategoryFigures figures;
  double sum = 0;
  for (const auto& mapping : evidence.mappings) {
    if (std::ranges::find(categories, mapping.category) == categories.end()) continue;
    ++figures.count;
    sum += mapping.confidence;
    if (figures.top_skills.size() < 3) figures.top_skills.push_back(mapping.skill);
  }
  figures.average_confidence = figures.count > 0 ? sum / figures.count : 0;
  return figures;
}

// Quantity gives up to 60 points, full at six mappings, and average confidence up to 40. Three
// mappings averaging 80 give 30 + 32 = 62.
int mapping_score(const CategoryFigures& figures) {
  if (figures.count == 0) return 0;
  return clamp_score(std::min(figures.count, 6) / 6.0 * 60 + figures.average_confidence * 0.4);
}

// Having no data takes precedence over the score, so a new user gets "empty" instead of "early".
// Each limit belongs to the higher band: 40 is "developing" and 60 is "good".
std::string_view feedback_of(int score, bool has_data) {
  if (!has_data) return "empty";
  if (score < 40) return "early";
  if (score < 60) return "developing";
  if (score < 80) return "good";
  return "excellent";
}

json category(int score, bool has_data, std::vector<std::string> strengths,
              std::vector<std::string_view> improvements) {
  return {{"score", score},
          {"feedbackId", feedback_of(score, has_data)},
          {"strengths", std::move(strengths)},
          {"improvements", std::move(improvements)}};
}

// Picks steps by the number of mappings, and below 15 each set names the next target: with 7
// mappings the first step is to reach 10.
std::vector<std::string_view> next_steps(std::size_t mappings) {
  if (mappings >= 15) {
    return {"step_apply_roles", "step_network_industry", "step_prepare_interviews",
            "step_polish_linkedin"};
  }
  if (mappings >= 10) {
    return {"step_complete_portfolio", "step_map_skills_15", "step_evidence_top",
            "step_research_targets"};
  }
  if (mappings >= 5) {
    return {"step_map_skills_10", "step_start_portfolio", "step_evidence_abilities",
            "step_explore_pathways"};
  }
  return {"step_map_skills_5", "step_explore_categories", "step_learn_careers",
          "step_setup_profile"};
}

std::string_view time_to_ready(const Role& role, int score) {
  if (score >= 80) return "Ready now";
  if (score >= 60) return "1-3 months";
  // Only the band from 40 to 59 uses the role's own estimate; the others have fixed answers.
  if (score >= 40) return role.time_to_entry;
  return "12+ months";
}

json role_readiness(const Role& role, const RoleFit& fit, const SkillEvidence& evidence) {
  json actions = json::array();
  // At most three actions come from missing skills, so the portfolio hint below can make it four.
  for (std::size_t i = 0; i < fit.missing.size() && actions.size() < 3; ++i) {
    actions.push_back("Map or prove your " + fit.missing[i] + " experience");
  }
  if (evidence.portfolio_projects == 0) {
    actions.push_back("Add a portfolio project that shows " + std::string(role.title) + " work");
  }
  json missing = json::array();
  for (std::size_t i = 0; i < fit.missing.size() && i < 5; ++i) missing.push_back(fit.missing[i]);
  return {{"roleId", role.id},
          {"roleTitle", role.title},
          {"readinessScore", fit.score},
          {"matchingSkills", fit.matching},
          {"missingSkills", std::move(missing)},
          {"recommendedActions", std::move(actions)},
          {"timeToReady", time_to_ready(role, fit.score)}};
}

// The roles the user aims for: specializations and desired roles, else the three that fit
// best.
json target_roles(const SkillEvidence& evidence, const std::vector<ScoredRole>& ranked) {
  json out = json::array();
  for (const auto& scored : ranked) {
    // A specialization has to equal the role id, while a desired role only has to contain the
    // title.
    const bool aimed =
        std::ranges::find(evidence.specializations, scored.role->id) !=
            evidence.specializations.end() ||
        contains_term(evidence.desired_roles, to_lower(scored.role->title));
    if (aimed) out.push_back(role_readiness(*scored.role, scored.fit, evidence));
  }
  for (std::size_t i = 0; out.empty() && i < 3 && i < ranked.size(); ++i) {
    out.push_back(role_readiness(*ranked[i].role, ranked[i].fit, evidence));
  }
  // The list follows the ranking, so the cut removes the aimed roles with the lowest fit.
  if (out.size() > 5) out.erase(out.begin() + 5, out.end());
  return out;
}

}  // namespace

// Each loader adds to the same object, and the first failure ends the load with its error, so
// callers do not score half-filled evidence.
Result<SkillEvidence> load_skill_evidence(Connection& connection) {
  SkillEvidence evidence;
  if (auto done = load_mappings(connection, evidence); !done) return fail(done.error());
  if (auto done = load_profile(connection, evidence); !done) return fail(done.error());
  if (auto done = load_resumes_and_portfolio(connection, evidence); !done) {
    return fail(done.error());
  }
  auto saved = count_of(connection, "SELECT count(*) FROM saved_jobs");
  if (!saved) return fail(saved.error());
  auto applied = count_of(connection, "SELECT count(*) FROM job_applications");
  if (!applied) return fail(applied.error());
  evidence.saved_jobs = static_cast<int>(*saved);
  evidence.applications = static_cast<int>(*applied);
  return evidence;
}

Result<json> skill_pathways(Connection& connection, SystemTime now) {
  auto evidence = load_skill_evidence(connection);
  if (!evidence) return fail(evidence.error());
  const auto today = utc_date(now);
  // Reads both windows at once and splits them at the later start: a posting 20 days old is
  // recent, one 45 days old is earlier, and one 61 days old is not read.
  auto jobs = recent_jobs(connection, add_days(today, -2 * trend_window_days));
  if (!jobs) return fail(jobs.error());
  const auto markets = role_markets(*jobs, add_days(today, -trend_window_days));
  json pathways = json::array();
  for (const auto& scored : ranked_roles(*evidence)) {
    if (pathways.size() == pathway_count) break;
    pathways.push_back(pathway_record(*scored.role, scored.fit, markets.at(scored.role->id)));
  }
  return pathways;
}

// Scores four categories, averages them with equal weight, and derives tips from the gaps. The
// tips use the same counts as the scores, so a change to a limit in one place should be weighed
// against the other.
Result<json> skill_readiness(Connection& connection, SystemTime) {
  auto loaded = load_skill_evidence(connection);
  if (!loaded) return fail(loaded.error());
  const SkillEvidence& evidence = *loaded;

  // A category in neither group would add nothing to these two figures, although its mappings
  // still count in the totals below.
  const auto technical = figures_of(evidence, {"technical", "analytical", "creative"});
  const auto soft = figures_of(evidence, {"leadership", "community", "communication",
                                          "project_management"});
  int total_evidence = 0;
  bool certificate = false;
  double confidence_sum = 0;
  bool unproven = false;
  for (const auto& mapping : evidence.mappings) {
    total_evidence += mapping.evidence;
    confidence_sum += mapping.confidence;
    // One mapping without evidence is enough to set this.
    unproven = unproven || mapping.evidence == 0;
    certificate = certificate || mapping.verified;
  }
  const auto count = evidence.mappings.size();
  const double average_confidence = count > 0 ? confidence_sum / static_cast<double>(count) : 0;

  std::vector<std::string_view> technical_tips;
  if (technical.count < 3) technical_tips.push_back("imp_tech_map");
  // Asks for existing mappings first, since an average of 0 without any would otherwise give
  // advice about confidence.
  if (technical.count > 0 && technical.average_confidence < 60) technical_tips.push_back("imp_conf_up");
  if (!certificate) technical_tips.push_back("imp_certs_pursue");
  std::vector<std::string_view> soft_tips;
  // The limits overlap: with one mapping both tips apply, with three only the second.
  if (soft.count < 2) soft_tips.push_back("imp_lead_comm");
  if (soft.count < 4) soft_tips.push_back("imp_team_examples");
  if (figures_of(evidence, {"leadership"}).count == 0) soft_tips.push_back("imp_leadership_highlight");

  // The parts can add up to 110 and are clamped to 100. Three years, one shipped title, two
  // engines, a specialization and two saved jobs give 24 + 10 + 10 + 10 + 4 = 58, just under the
  // limit of 60 for the research tip.
  const int industry = clamp_score(
      std::min(evidence.years_in_gaming, 5.0) * 8 + std::min(evidence.shipped_titles, 3) * 10 +
      std::min(evidence.engines, 3) * 5 + (evidence.specializations.empty() ? 0 : 10) +
      std::min(evidence.saved_jobs + evidence.applications, 5) * 2 +
      (evidence.desired_roles.empty() ? 0 : 5));
  std::vector<std::string_view> industry_tips;
  if (industry < 60) industry_tips.push_back("imp_industry_research");
  if (evidence.specializations.empty() && evidence.desired_roles.empty()) {
    industry_tips.push_back("imp_role_link");
  }
  if (evidence.saved_jobs + evidence.applications == 0) industry_tips.push_back("imp_network_pro");
  std::vector<std::string> industry_strengths;
  for (const auto& id : evidence.specializations) {
    // An id that is not in the catalog is skipped and takes none of the three places.
    if (const Role* role = find_role(id); role != nullptr && industry_strengths.size() < 3) {
      industry_strengths.emplace_back(role->title);
    }
  }

  // The maxima add up to exactly 100. Two projects with one featured, three pieces of evidence and
  // a resume give 30 + 10 + 15 + 10 = 65.
  const int portfolio = clamp_score(std::min(evidence.portfolio_projects, 4) * 15 +
                                    (evidence.featured_projects > 0 ? 10 : 0) +
                                    std::min(total_evidence, 4) * 5 +
                                    (evidence.resumes > 0 ? 10 : 0));
  std::vector<std::string_view> portfolio_tips;
  if (evidence.portfolio_projects == 0) portfolio_tips.push_back("imp_portfolio_build");
  if (total_evidence == 0) portfolio_tips.push_back("imp_evidence_add");
  if (evidence.portfolio_projects > 0 && evidence.featured_projects == 0) {
    portfolio_tips.push_back("imp_achievements_doc");
  }

  const int technical_score = mapping_score(technical);
  const int soft_score = mapping_score(soft);
  const int overall = clamp_score((technical_score + soft_score + industry + portfolio) / 4.0);
  // A score of 0 is read as no data here, which turns the feedback into "empty".
  const bool industry_data = industry > 0;
  const bool portfolio_data = portfolio > 0;

  // The overall suggestions: coverage first, then the weakest category's tips.
  std::vector<std::string_view> suggestions;
  // Drops repeats and stops at five, so the order of the calls is the order of priority.
  const auto add = [&](std::string_view id) {
    if (suggestions.size() < 5 && std::ranges::find(suggestions, id) == suggestions.end()) {
      suggestions.push_back(id);
    }
  };
  if (count < 10) add("imp_coverage_broaden");
  if (count > 0 && average_confidence < 70) add("imp_transfer_strengthen");
  if (unproven) add("imp_examples_refine");
  // Points at the tip lists above, which therefore have to stay unmoved until the loop below is
  // done. Equal scores keep this order because the sort is stable.
  std::vector<std::pair<int, const std::vector<std::string_view>*>> weakest{
      {technical_score, &technical_tips},
      {soft_score, &soft_tips},
      {industry, &industry_tips},
      {portfolio, &portfolio_tips}};
  std::ranges::stable_sort(weakest, {}, [](const auto& entry) { return entry.first; });
  for (const auto& [score, tips] : weakest) {
    // If all three general suggestions applied, only two places are left, and the lowest-scoring
    // category fills them first.
    for (const auto id : *tips) add(id);
  }

  return json{
      {"overallScore", overall},
      {"categories",
       {{"technical", category(technical_score, technical.count > 0, technical.top_skills,
                               technical_tips)},
        {"softSkills", category(soft_score, soft.count > 0, soft.top_skills, soft_tips)},
        {"industryKnowledge", category(industry, industry_data, industry_strengths, industry_tips)},
        {"portfolio", category(portfolio, portfolio_data, {}, portfolio_tips)}}},
      {"improvementSuggestions", suggestions},
      {"nextSteps", next_steps(count)},
      {"targetRoleReadiness", target_roles(evidence, ranked_roles(evidence))}};
}

Result<json> compare_skills_with_job(Connection& connection, std::string_view job_id) {
  // Looked up before the evidence is loaded, so an unknown id ends the call early.
  auto jobs = job_records(connection, {std::string(job_id)});
  if (!jobs) return fail(jobs.error());
  if (jobs->empty()) return fail(Status::not_found("Job not found"));
  const json& job = jobs->front();
  auto evidence = load_skill_evidence(connection);
  if (!evidence) return fail(evidence.error());

  std::vector<std::string> required;
  std::set<std::string> seen;
  // Collects skills without repeats regardless of case and outer spaces: "C#" and " c# " give one
  // entry, in the first spelling. Once 20 are held the rest are ignored, so the order of the
  // sources below decides which ones count.
  const auto require = [&](const std::string& skill) {
    const auto key = to_lower(trim(skill));
    if (key.empty() || required.size() >= 20 || !seen.insert(key).second) return;
    required.push_back(trim(skill));
  };
  // A posting without this list yields null, over which the loop runs zero times.
  for (const auto& tech : member(job, "technologies")) {
    if (tech.is_string()) require(tech.get<std::string>());
  }
  // Short requirement labels are skills; long ones are sentences and are searched instead.
  std::string posting = to_lower(job.value("title", "")) + " | ";
  add_words(posting, member(job, "description"));
  for (const auto& line : member(job, "requirements")) {
    if (!line.is_string()) continue;
    const auto text = line.get<std::string>();
    // Up to two spaces, so three words, make a label: "Live ops experience" is taken as a skill,
    // while "5+ years leading teams" joins the searched text.
    if (std::ranges::count(text, ' ') < 3) {
      require(text);
    } else {
      posting += ' ' + to_lower(text) + " |";
    }
  }
  // Adds catalog skills of all roles that the title, description or longer requirements mention.
  // Coming last, they only fill places the posting's own lists left free.
  for (const auto& role : role_catalog()) {
    for (const auto skill : role.skills) {
      if (contains_term(posting, to_lower(skill))) require(std::string(skill));
    }
  }

  json matching = json::array();
  json missing = json::array();
  // A mapping that proves several skills is listed once, and the ids come out sorted.
  std::set<std::string> matched_mappings;
  for (const auto& skill : required) {
    const auto term = to_lower(skill);
    // Tests all evidence together, so a skill known only from a resume or project is matching
    // without naming a mapping.
    if (!contains_term(evidence->words, term)) {
      missing.push_back(skill);
      continue;
    }
    matching.push_back(skill);
    for (const auto& mapping : evidence->mappings) {
      if (contains_term(mapping.words, term)) matched_mappings.insert(mapping.id);
    }
  }
  // The share of required skills found: 7 of 9 gives 77.8, so 78. A posting from which no skill
  // could be drawn scores 0, which also avoids dividing by zero.
  const int score = required.empty()
                        ? 0
                        : clamp_score(100.0 * static_cast<double>(matching.size()) /
                                      static_cast<double>(required.size()));
  return json{{"jobId", job_id},
              {"jobTitle", job.value("title", "")},
              {"company", job.value("company", "")},
              {"matchScore", score},
              {"matchingSkills", std::move(matching)},
              {"missingSkills", std::move(missing)},
              {"matchingMappings", matched_mappings}};
}

}  // namespace korvane::server
