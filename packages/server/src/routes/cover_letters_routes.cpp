/*
 * Registers the cover-letter routes: list, create, read, update, delete, generate and export.
 * Handlers check the request first, then call the store, the AI service or the exporter, and
 * errors travel back as Results until json_answer or file_answer makes the response. Create and
 * update go through recorded_change, which also gets an action name and category, while delete
 * writes directly. The handlers hold references to the database and the AI service, so both must
 * outlive the router.
 */
#include <array>

#include "cover_letters/cover_letter_ai.hpp"
#include "cover_letters/cover_letter_export.hpp"
#include "cover_letters/cover_letter_store.hpp"
#include "routes/export_answers.hpp"
#include "routes/recorded_change.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc letters_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Cover letters", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// The record is described by the same cover_letter_shape that documents request bodies, so a field
// added to the shape shows up in both. The id and the two timestamps are added here because
// clients read them but the shape for writing does not supply them.
json letter_record_schema() {
  json record = schema::open_from_shape(cover_letter_shape());
  auto& properties = record["properties"];
  properties["id"] = schema::text();
  properties["createdAt"] = schema::date_time();
  properties["updatedAt"] = schema::date_time();
  // Assigning replaces any required list that came with the shape. A stored letter is described as
  // having its id, template and content as well as company and position.
  record["required"] = {"id", "company", "position", "template", "content"};
  return record;
}

json generated_schema() {
  return schema::object({{"message", schema::text()},
                         {"content", schema::map_of(schema::text(), "Section name → text")},
                         {"provider", schema::text()},
                         {"model", schema::text()},
                         {"coverLetter", schema::ref("CoverLetter")}},
                        {"message", "content"});
}

// Each inner pair starts with a string, so nlohmann::json builds an object from the list, not an
// array. Both generate routes show this example.
const json generate_example{
    {"company", "Riot Games"},
    {"position", "Senior Gameplay Engineer"},
    {"resumeId", "resume-1"},
    {"template", "professional"},
    {"save", true},
    {"jobInfo", {{"description", "Own champion gameplay systems in C++ …"}}}};

// Checks the request, loads the letter, settles the template, then renders. The body is checked
// before the database is read, so an unsupported format is answered as such even when the id names
// no letter.
Result<HttpResponse> export_answer(Database& database, const RequestContext& context) {
  auto request = export_request(context, document_formats, cover_letter_templates);
  if (!request) return fail(request.error());
  auto letter = stored_cover_letter(database, context.param("id"));
  if (!letter) return fail(letter.error());
  // The template in the request wins over the letter's own: a letter stored with professional and
  // exported with gaming comes out in gaming. The argument of value_or is evaluated in both cases,
  // so a stored letter needs a string in template even when the request names one.
  const auto template_id =
      request->template_id.value_or((*letter)["template"].get<std::string>());
  // export_request has already limited the format to the names in document_formats. The
  // dereference relies on document_format knowing each of those names, so a format added to the
  // list must be known there too.
  return file_answer(export_cover_letter(database, *letter,
                                         *documents::document_format(request->format),
                                         template_id));
}

// Shared by create, which passes true, and update, which passes false, so that the field check can
// tell a new letter from a partial change. A body that is not usable as an object fails before its
// fields are looked at.
Result<json> letter_body(const RequestContext& context, bool creating) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  return checked_cover_letter_fields(*body, creating);
}

}  // namespace

void add_cover_letters_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  AiService& ai = app.ai;
  // The name must match the schema::ref("CoverLetter") used in the answers below, generated_schema
  // included.
  router.add_schema("CoverLetter", letter_record_schema());
  const json letter_body_schema = schema::from_shape(cover_letter_shape());
  router.add({.method = Method::get,
              .pattern = "/api/cover-letters",
              .doc = letters_doc("List cover letters", "listCoverLetters",
                                 "Every cover-letter record, newest first.")
                         .answers(schema::list(schema::ref("CoverLetter"))),
              .handler = [&database](const RequestContext&) {
                // The store function is passed as it is, since it needs nothing from the request.
                return json_answer(database.read(list_cover_letters));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/cover-letters",
              .doc = letters_doc("Create a cover letter", "createCoverLetter",
                                 "Stores a letter written by hand: company and position are "
                                 "required; content maps section names to texts.")
                         .accepts(letter_body_schema,
                                  json{{"company", "Riot Games"},
                                       {"position", "Gameplay Engineer"},
                                       {"content", {{"body", "I build combat systems …"}}}})
                         .answers(schema::ref("CoverLetter"))
                         .fails(404, "resumeId or jobId names nothing"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // The fields are checked before recorded_change is called, so a rejected body
                // causes no write and no recorded action.
                auto fields = letter_body(context, true);
                if (!fields) return fail(fields.error());
                // The callback stores the letter with the time that recorded_change hands it, not
                // with a clock reading of its own. It captures fields by reference, which holds
                // because its result is what this call returns.
                return json_answer(recorded_change(
                    database, "cover_letter_created", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return create_cover_letter(connection, *fields, now);
                    }));
              }});
  // One handler serves both generate paths, so they cannot drift apart. database and ai are local
  // references, and capturing them by reference binds to the objects they refer to, so the handler
  // stays valid after this function returns.
  const auto generate = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
    auto body = context.object_body();
    if (!body) return fail(body.error());
    return json_answer(generate_cover_letter(database, ai, *body));
  };
  const std::string generate_description =
      "Writes a cover letter with the provider routed for coverLetter from the resume (or the "
      "profile), the job and the studio; answers { message, content, provider, model } and, "
      "with save true, the stored letter as coverLetter.";
  // Adds the body, answer and failures common to both generate routes, leaving the tag, summary
  // and operation id to the caller. It captures the local description by reference, so it may be
  // used only inside this function.
  const auto generate_doc = [&](RouteDoc doc) {
    return std::move(doc)
        .accepts(schema::from_shape(generate_letter_shape()), generate_example)
        .answers(generated_schema())
        .fails(404, "No resume, job or studio has the id sent")
        .fails(503, "No provider answers usable JSON (after one repair request); the message "
                    "names what to set up; nothing is stored");
  };
  // Both generate routes are marked slow because they wait for an AI provider; the other routes
  // here leave the flag unset.
  router.add({.method = Method::post,
              .pattern = "/api/cover-letters/generate",
              .doc = generate_doc(letters_doc("Generate a cover letter", "coverLettersGenerate",
                                              generate_description)),
              .handler = generate,
              .slow = true});
  // The same operation under the AI tag. It has its own operation id because OpenAPI requires ids
  // to be unique across the document.
  router.add({.method = Method::post,
              .pattern = "/api/ai/generate-cover-letter",
              .doc = generate_doc(documented("AI", "Generate a cover letter",
                                             "aiGenerateCoverLetter", generate_description)),
              .handler = generate,
              .slow = true});
  router.add({.method = Method::get,
              .pattern = "/api/cover-letters/{id}",
              .doc = letters_doc("Read a cover letter", "getCoverLetter",
                                 "One cover-letter record.")
                         .answers(schema::ref("CoverLetter"))
                         .fails(404, "No cover letter has this id"),
              .handler = [&database](const RequestContext& context) {
                return json_answer(stored_cover_letter(database, context.param("id")));
              }});
  router.add({.method = Method::put,
              .pattern = "/api/cover-letters/{id}",
              .doc = letters_doc("Update a cover letter", "updateCoverLetter",
                                 "Replaces the members sent (content as a whole); null removes "
                                 "an optional one.")
                         .accepts(letter_body_schema,
                                  json{{"company", "Riot Games"},
                                       {"position", "Senior Gameplay Engineer"},
                                       {"template", "gaming"},
                                       {"content", {{"introduction", "…"}, {"body", "…"}}}})
                         .answers(schema::ref("CoverLetter"))
                         .fails(404, "No cover letter (or resume, job) has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // With false, the check is told that this is an update, so a body with only
                // {"template": "gaming"} is judged as a change to an existing letter.
                auto fields = letter_body(context, false);
                if (!fields) return fail(fields.error());
                const std::string id(context.param("id"));
                return json_answer(recorded_change(
                    database, "cover_letter_updated", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return update_cover_letter(connection, id, *fields, now);
                    }));
              }});
  router.add({.method = Method::del,
              .pattern = "/api/cover-letters/{id}",
              .doc = letters_doc("Delete a cover letter", "deleteCoverLetter",
                                 "Deletes the letter.")
                         .answers(deleted_schema())
                         .fails(404, "No cover letter has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                // The deletion and its answer come from one write callback. A failed delete
                // returns its error from the callback, so deleted is true only after
                // delete_cover_letter has succeeded.
                return json_answer(database.write([&](Connection& connection) -> Result<json> {
                  if (auto done = delete_cover_letter(connection, id); !done) {
                    return fail(done.error());
                  }
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
  // export_doc adds the optional body and the binary answer. It is given the same format and
  // template lists that export_answer checks against; changing one place alone would make the
  // documentation disagree with the check.
  router.add({.method = Method::post,
              .pattern = "/api/cover-letters/{id}/export",
              .doc = export_doc(letters_doc("Export a cover letter", "exportCoverLetter",
                                            "The letter as a file: format pdf (default) or "
                                            "docx, in template (default the letter's own), with "
                                            "the sender's contact details and the date.")
                                    .fails(404, "No cover letter has this id"),
                                document_formats, cover_letter_templates,
                                json{{"format", "docx"}, {"template", "professional"}}),
              .handler = [&database](const RequestContext& context) {
                return export_answer(database, context);
              }});
}

}  // namespace korvane::server
