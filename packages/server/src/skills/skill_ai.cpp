/*
 * Asks a language model for mappings from gaming experience to workplace skills, either from what
 * the workspace holds or from a text in the request. Both entry points share one prompt builder
 * and one reply shape, then copy the summary, provider and model into their answer. The analysis
 * always goes on to store what is new, while the extraction stores only when asked to. The model
 * call sits between the database calls, not inside their callbacks, so a slow provider does not
 * keep a read or write callback open.
 */
#include "skills/skill_ai.hpp"

#include <chrono>

#include "ai/structured_reply.hpp"
#include "core/clock.hpp"
#include "core/json_shape.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "skills/skill_mapping_store.hpp"
#include "storage/database.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Limit for each resume, not for all together: the query takes at most two, so they add at most
// twice this before JSON escaping.
constexpr std::size_t resume_chars = 4000;
// Used in both prompts and as maxItems in the shape, so the number asked for and the number
// accepted stay equal.
constexpr int proposals = 8;

// Built once on first use and shared by reference afterwards. Both keys are required, which is why
// the callers index mappings without testing for it.
const json& proposals_shape() {
  static const json shape{{"type", "object"},
                          {"required", {"mappings", "summary"}},
                          {"properties",
                           {{"mappings",
                             {{"type", "array"},
                              {"maxItems", proposals},
                              {"items", proposed_mapping_shape()}}},
                            {"summary", shapes::text(1000)}}}};
  return shape;
}

// The category names come from skill_categories, so a category added there reaches the prompt
// without an edit here.
std::string mapping_instructions() {
  std::string categories;
  for (const auto category : skill_categories) {
    categories += (categories.empty() ? "" : ", ") + std::string(category);
  }
  return "A mapping pairs something the person did in games (gameExpression, in their words) "
         "with the workplace skill it shows (transferableSkill), the industries where that "
         "skill applies (industryApplications), a category (" +
         categories +
         "), a confidence from 0 to 100 that the evidence supports it, and the market demand "
         "(demandLevel: high, medium or low). Base every mapping on something stated; never "
         "invent experiences.";
}

// What the workspace says about the user's gaming life, for the model; empty when nothing.
Result<json> analysis_material(Connection& connection) {
  // Stays an empty object until something is written, because indexing creates the nested keys on
  // demand. The caller tests empty() to decide whether a model call is worthwhile.
  json material = json::object();
  auto profile = load_document(connection, DocumentTable::user_profile);
  if (!profile) return fail(profile.error());
  for (const char* key : {"summary", "technicalSkills", "softSkills", "gamingExperience",
                          "currentRole"}) {
    // Presence is what counts: a key that holds an empty text still makes the material non-empty.
    if (profile->data.contains(key)) material["profile"][key] = profile->data[key];
  }
  // The default resume comes first, then the latest updated. json_object writes its three keys
  // even when a resume lacks them, so any resume row counts as material.
  auto resumes = connection.prepare(
      "SELECT json_object('summary', json_extract(data, '$.summary'), 'experience', "
      "json_extract(data, '$.experience'), 'gamingExperience', json_extract(data, "
      "'$.gamingExperience')) FROM resumes ORDER BY is_default DESC, updated_at DESC LIMIT 2");
  if (!resumes) return fail(resumes.error());
  for (;;) {
    auto row = resumes->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    // Added as a string rather than parsed, since the cut can leave incomplete JSON. push_back
    // turns the missing key into an array.
    material["resumes"].push_back(truncate_utf8(resumes->text(0), resume_chars));
  }
  auto mappings = connection.prepare(
      "SELECT game_expression, transferable_skill FROM skill_mappings ORDER BY created_at");
  if (!mappings) return fail(mappings.error());
  for (;;) {
    auto row = mappings->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    material["existingMappings"].push_back(
        {{"gameExpression", mappings->text(0)}, {"transferableSkill", mappings->text(1)}});
  }
  return material;
}

// Stores the proposals that are not mapped yet, as AI-generated; answers the stored records.
// They earn no XP of their own: the analysis is rewarded as a whole.
Result<json> store_proposals(Database& database, const json& proposed) {
  return database.write([&](Connection& connection) -> Result<json> {
    // Taken once, so all records and activity entries of one reply carry the same time.
    const auto now = std::chrono::system_clock::now();
    json stored = json::array();
    for (const auto& item : proposed) {
      json fields = item;
      // Set after the copy, so it overrides whatever the model may have sent under this key.
      fields["aiGenerated"] = true;
      auto checked = checked_mapping_fields(fields, true);
      if (!checked) continue;  // a proposal past the limits is dropped, not the whole answer
      // Runs inside the loop on the writing connection, so a pair repeated within one reply is
      // compared with the record just created too. It uses the checked fields, which are also the
      // ones stored.
      auto exists = skill_mapping_exists(connection, (*checked)["gameExpression"].get<std::string>(),
                                         (*checked)["transferableSkill"].get<std::string>());
      if (!exists) return fail(exists.error());
      if (*exists) continue;
      auto mapping = create_skill_mapping(connection, *checked, iso8601(now));
      if (!mapping) return fail(mapping.error());
      // Needs the id of the new record, so it follows the creation and precedes the move into
      // stored.
      auto recorded = record_action(connection,
                                    {.action = "skill_mapped",
                                     .category = action_category::skill_building,
                                     .subject = (*mapping)["id"].get<std::string>()},
                                    now);
      if (!recorded) return fail(recorded.error());
      stored.push_back(std::move(*mapping));
    }
    return stored;
  });
}

// The fixed rules go into the system message and the task with its material into the user message.
// max_tokens bounds the whole reply, so it has to leave room for as many mappings as proposals
// allows.
ChatRequest mapping_prompt(std::string task) {
  ChatRequest request;
  request.temperature = 0.3;
  request.max_tokens = 2500;
  request.messages.push_back(
      {"system", "You are a career coach who translates gaming experience into skills that "
                 "employers recognise. " +
                     mapping_instructions()});
  request.messages.push_back({"user", std::move(task)});
  return request;
}

json reply_stamp(const StructuredReply& reply) {
  return {{"summary", reply.value.value("summary", json(""))},
          {"provider", reply.reply.provider},
          {"model", reply.reply.model}};
}

}  // namespace

Result<json> analyze_skill_mappings(Database& database, AiService& ai) {
  auto material = database.read(analysis_material);
  if (!material) return fail(material.error());
  // Checked before the provider is called, so an empty workspace costs no model request.
  if (material->empty()) {
    return fail(Status::conflict(
        "There is nothing to analyse yet: add a skill mapping, a resume or your gaming "
        "experience in the profile first"));
  }
  auto reply = complete_structured(
      ai, "jobMatch",
      mapping_prompt("Propose up to " + std::to_string(proposals) +
                     " new mappings from this person's gaming life, skipping what "
                     "existingMappings already covers, and sum up their strongest transferable "
                     "skills in one or two sentences.\n" +
                     material->dump()),
      proposals_shape());
  if (!reply) return fail(reply.error());
  auto stored = store_proposals(database, reply->value["mappings"]);
  if (!stored) return fail(stored.error());
  json answer = reply_stamp(*reply);
  // With 8 proposals, of which 3 are already mapped and 1 breaks the limits, proposed is 8 and
  // added is 4.
  answer["proposed"] = reply->value["mappings"].size();
  answer["added"] = stored->size();
  // Moves the array out, so its size has to be read before this line.
  answer["mappings"] = std::move(*stored);
  answer["analyzedAt"] = now_iso8601();
  return answer;
}

const json& skill_extract_shape() {
  static const json shape{{"type", "object"},
                          {"additionalProperties", false},
                          {"required", {"text"}},
                          {"properties",
                           {{"text", {{"type", "string"}, {"minLength", 10}, {"maxLength", 20000}}},
                            {"save", {{"type", "boolean"}}}}}};
  return shape;
}

Result<json> extract_skill_mappings(Database& database, AiService& ai, const json& body) {
  // Trimming comes before the check, so the length limits apply to the trimmed text and padding
  // cannot lift a short one to the minimum of 10.
  const json request = trimmed_texts(body);
  if (auto checked = check_shape(skill_extract_shape(), request); !checked) {
    return fail(checked.error());
  }
  auto reply = complete_structured(
      ai, "resume",
      mapping_prompt("Draw up to " + std::to_string(proposals) +
                     " mappings from this text about the person's gaming experience, and sum "
                     "up what it shows in one sentence.\nText:\n" +
                     request["text"].get<std::string>()),
      proposals_shape());
  if (!reply) return fail(reply.error());
  json answer = reply_stamp(*reply);
  // Without save the proposals go back as the model gave them: they have no ids and may include
  // pairs that are already mapped.
  if (!request.value("save", false)) {
    answer["mappings"] = reply->value["mappings"];
    return answer;
  }
  auto stored = store_proposals(database, reply->value["mappings"]);
  if (!stored) return fail(stored.error());
  answer["mappings"] = std::move(*stored);
  return answer;
}

}  // namespace korvane::server
