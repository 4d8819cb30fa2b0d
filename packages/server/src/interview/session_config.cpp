/*
 * Turns a client's session configuration into a checked JSON object, and that object into the
 * plain struct that question writing reads. read_session_config refuses unknown members first,
 * then reads member by member into a fresh object and hands the nested objects to their own
 * readers; the first error ends the work and no partial result is returned. session_brief is the
 * second step and reports no errors: whatever is missing or of the wrong kind falls back to a
 * default.
 */
#include "interview/session_config.hpp"

#include <array>

#include "ai/reply_fields.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// A member has to be listed here and also read in read_session_config: without the first it is
// refused, without the second it is accepted but dropped. The target job's key stands apart
// because session_brief uses it as well.
constexpr std::array<std::string_view, 16> config_keys{
    "roleType",         "roleCategory",        "experienceLevel",
    "focusAreas",       "duration",            "questionCount",
    "includeTechnical", "includeBehavioral",   "includeStudioSpecific",
    "enableVoiceMode",  "technologies",        "interviewMode",
    "conversationStyle", "language",           "voiceSettings",
    "candidateContext"};
constexpr std::string_view target_job_key = "targetJob";
// The question bank compares these texts exactly: the last three get hard questions, and lead and
// principal also favour questions on leadership.
constexpr std::array<std::string_view, 6> levels{"entry", "junior", "mid", "senior", "lead",
                                                 "principal"};
constexpr std::array<std::string_view, 2> modes{"job", "studio"};
constexpr std::array<std::string_view, 2> styles{"natural", "structured"};
// A language added here needs a line in language_name too, or prompts will call it English.
constexpr std::array<std::string_view, 4> languages{"en-US", "es-ES", "fr-FR", "ja-JP"};

constexpr std::size_t short_text = 200;
// A job as the catalogue holds it: scraped descriptions and requirement lines run long.
constexpr std::size_t job_description_text = 100000;
// For a single requirement line; other list items keep to short_text.
constexpr std::size_t long_item = 2000;

// Writes the trimmed text under `key` when one was sent with a non-space character.
Outcome put_text(json& out, const JsonFields& fields, std::string_view key, std::size_t limit) {
  // An error is passed on, while a missing or blank text leaves the key out and still succeeds.
  // Callers that need a default therefore test for the key afterwards.
  auto value = fields.text(key, limit);
  if (!value) return fail(value.error());
  if (*value && !trim(**value).empty()) out[std::string(key)] = trim(**value);
  return {};
}

// Unlike put_text, writes the key even when nothing was sent: a missing list, or one with only
// blank items, becomes an empty array.
Outcome put_texts(json& out, const JsonFields& fields, std::string_view key, std::size_t items,
                  std::size_t length = short_text) {
  auto value = fields.text_list(key, items, length);
  if (!value) return fail(value.error());
  json list = json::array();
  for (const auto& item : value->value_or(std::vector<std::string>{})) {
    if (auto text = trim(item); !text.empty()) list.push_back(std::move(text));
  }
  out[std::string(key)] = std::move(list);
  return {};
}

// Takes a field that has already been read, so one template serves numbers, switches and choices.
// A null fallback means no default: the key then stays out, which keeps "not sent" apart from
// false.
template <typename T>
Outcome put_value(json& out, std::string_view key, Result<std::optional<T>> value, json fallback) {
  if (!value) return fail(value.error());
  if (*value) {
    out[std::string(key)] = **value;
  } else if (!fallback.is_null()) {
    out[std::string(key)] = std::move(fallback);
  }
  return {};
}

// Runs checks in order and stops at the first refusal.
Outcome first_failure(std::initializer_list<std::function<Outcome()>> checks) {
  // Checks after a failed one do not run, so the error returned belongs to the first bad member in
  // list order.
  for (const auto& check : checks) {
    if (auto done = check(); !done) return done;
  }
  return {};
}

// An empty object still yields rate, pitch and volume 1 and a language, so voice settings that
// were sent are stored even when they say nothing.
Result<json> read_voice_settings(const json& value, const std::string& path) {
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 7> keys{
      "microphoneId", "speakerId", "voiceId", "rate", "pitch", "volume", "language"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  auto checked = first_failure({
      [&] { return put_text(out, fields, "microphoneId", short_text); },
      [&] { return put_text(out, fields, "speakerId", short_text); },
      [&] { return put_text(out, fields, "voiceId", short_text); },
      [&] { return put_value(out, "rate", fields.number("rate", 0.1, 10), 1); },
      [&] { return put_value(out, "pitch", fields.number("pitch", 0, 2), 1); },
      [&] { return put_value(out, "volume", fields.number("volume", 0, 1), 1); },
      [&] { return put_text(out, fields, "language", 35); },
  });
  if (!checked) return fail(checked.error());
  // Voice language is free text of limited length, not one of the session's four languages, so its
  // default is set here.
  if (!out.contains("language")) out["language"] = "en-US";
  return out;
}

Result<json> read_target_job(const json& value, const std::string& path) {
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 11> keys{
      "id",     "title",      "company", "location", "description", "requirements",
      "technologies", "source", "postedDate", "url", "enrichment"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (const auto key : {"id", "title", "company", "location"}) {
    // These four must be present, unlike the rest of the job. The string_view makes this a
    // comparison of text; two char pointers would compare addresses.
    auto text = fields.required_text(key, key == std::string_view("id") ? short_text : 500);
    if (!text) return fail(text.error());
    out[key] = *text;
  }
  auto checked = first_failure({
      [&] { return put_text(out, fields, "description", job_description_text); },
      [&] { return put_texts(out, fields, "requirements", 200, long_item); },
      [&] { return put_texts(out, fields, "technologies", 100); },
      [&] { return put_text(out, fields, "source", short_text); },
      [&] { return put_text(out, fields, "postedDate", 60); },
      [&] { return put_text(out, fields, "url", 2000); },
  });
  if (!checked) return fail(checked.error());
  auto enrichment = fields.object("enrichment");
  if (!enrichment) return fail(enrichment.error());
  // Carried over as it came, since its members are not read here.
  if (*enrichment) out["enrichment"] = **enrichment;
  return out;
}

// All three ids are optional, so the result can be an empty object, which the caller then leaves
// out.
Result<json> read_candidate_context(const json& value, const std::string& path) {
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 3> keys{"resumeId", "coverLetterId",
                                                        "portfolioId"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (const auto key : keys) {
    if (auto put = put_text(out, fields, key, short_text); !put) return fail(put.error());
  }
  return out;
}

// Never fails: a missing member or one that is not an array gives an empty list, and items that
// are not strings are skipped.
std::vector<std::string> texts_of(const json& config, std::string_view key) {
  std::vector<std::string> out;
  if (const auto* list = reply_fields::member(config, key); list && list->is_array()) {
    for (const auto& item : *list) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
  }
  return out;
}

// Only an explicit false switches something off; a missing value or one of another kind counts as
// on.
bool switch_of(const json& config, std::string_view key) {
  const auto* value = reply_fields::member(config, key);
  return value == nullptr || !value->is_boolean() || value->get<bool>();
}

}  // namespace

Result<json> read_session_config(const json& config) {
  JsonFields fields(config, "config");
  std::vector<std::string_view> allowed(config_keys.begin(), config_keys.end());
  allowed.push_back(target_job_key);
  if (auto known = fields.only(allowed); !known) return fail(known.error());
  json out = json::object();
  // The lambdas share out and write to it as they pass, so their order decides which error is
  // reported. enableVoiceMode is the one setting here with a null fallback.
  auto checked = first_failure({
      [&] { return put_text(out, fields, "roleType", short_text); },
      [&] { return put_text(out, fields, "roleCategory", short_text); },
      [&] { return put_value(out, "experienceLevel", fields.one_of("experienceLevel", levels), "mid"); },
      [&] { return put_texts(out, fields, "focusAreas", 12); },
      [&] { return put_value(out, "duration", fields.number("duration", 1, 240), 25); },
      [&] { return put_value(out, "questionCount", fields.integer("questionCount", 1, 15), 5); },
      [&] { return put_value(out, "includeTechnical", fields.boolean("includeTechnical"), true); },
      [&] { return put_value(out, "includeBehavioral", fields.boolean("includeBehavioral"), true); },
      [&] {
        return put_value(out, "includeStudioSpecific", fields.boolean("includeStudioSpecific"),
                         true);
      },
      [&] { return put_value(out, "enableVoiceMode", fields.boolean("enableVoiceMode"), nullptr); },
      [&] { return put_texts(out, fields, "technologies", 60); },
      [&] { return put_value(out, "interviewMode", fields.one_of("interviewMode", modes), "studio"); },
      [&] {
        return put_value(out, "conversationStyle", fields.one_of("conversationStyle", styles),
                         "natural");
      },
      [&] { return put_value(out, "language", fields.one_of("language", languages), "en-US"); },
  });
  if (!checked) return fail(checked.error());
  // Set afterwards because put_text has no fallback; this also covers a role sent as blanks.
  if (!out.contains("roleType")) out["roleType"] = "Generalist";

  using Reader = Result<json> (*)(const json&, const std::string&);
  // The readers share one signature, so a further nested object needs just a reader and a row
  // here, plus its key among the allowed ones. Each gets its own path for its error messages.
  const std::array<std::pair<std::string_view, Reader>, 3> nested{
      {{"voiceSettings", read_voice_settings},
       {target_job_key, read_target_job},
       {"candidateContext", read_candidate_context}}};
  for (const auto& [key, reader] : nested) {
    auto value = fields.object(key);
    if (!value) return fail(value.error());
    if (!*value) continue;
    auto read = reader(**value, fields.path(key));
    if (!read) return fail(read.error());
    // Drops a candidate context in which no id was filled in; the other two readers return at
    // least one member.
    if (!read->empty()) out[std::string(key)] = std::move(*read);
  }
  return out;
}

// Repeats the defaults of read_session_config, so a configuration lacking some members still gives
// a usable brief.
SessionBrief session_brief(const json& config) {
  using reply_fields::text_at;
  SessionBrief brief;
  brief.role = text_at(config, "roleType");
  if (brief.role.empty()) brief.role = "Generalist";
  brief.level = text_at(config, "experienceLevel");
  if (brief.level.empty()) brief.level = "mid";
  brief.focus_areas = texts_of(config, "focusAreas");
  brief.technologies = texts_of(config, "technologies");
  // A count that is missing or not an integer, such as 7.0, leaves the struct's default of 5.
  if (const auto* count = reply_fields::member(config, "questionCount");
      count && count->is_number_integer()) {
    brief.question_count = count->get<int>();
  }
  brief.technical = switch_of(config, "includeTechnical");
  brief.behavioral = switch_of(config, "includeBehavioral");
  brief.studio_specific = switch_of(config, "includeStudioSpecific");
  brief.structured = text_at(config, "conversationStyle") == "structured";
  brief.language = text_at(config, "language");
  if (brief.language.empty()) brief.language = "en-US";
  if (const auto* job = reply_fields::member(config, target_job_key); job && job->is_object()) {
    brief.job_title = text_at(*job, "title");
    brief.job_company = text_at(*job, "company");
    brief.job_description = text_at(*job, "description");
    brief.job_requirements = texts_of(*job, "requirements");
    // Adds the job's technologies behind the session's own and skips exact repeats. Case matters
    // here, so "Unity" and "unity" both stay.
    for (auto& technology : texts_of(*job, "technologies")) {
      if (std::ranges::find(brief.technologies, technology) == brief.technologies.end()) {
        brief.technologies.push_back(std::move(technology));
      }
    }
  }
  return brief;
}

// Every locale not named here, en-US included, gives English.
std::string_view language_name(std::string_view locale) {
  if (locale == "es-ES") return "Spanish";
  if (locale == "fr-FR") return "French";
  if (locale == "ja-JP") return "Japanese";
  return "English";
}

}  // namespace korvane::server
