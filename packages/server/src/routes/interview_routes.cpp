/*
 * Serves the practice interview endpoints under /api/interview: listing, starting, reading,
 * answering and completing sessions, plus statistics. The functions in the unnamed namespace build
 * the JSON schemas and examples that the route docs publish, and add_interview_routes ties each
 * pattern to a lambda that calls one method of a shared InterviewService. A request goes from path
 * or body into the service, and the session or the error that comes back is turned into the reply.
 * The schemas are written by hand and are not derived from session_json, so a change in the
 * session's JSON has to be repeated in them.
 */
#include <array>
#include <chrono>
#include <memory>

#include "interview/interview_service.hpp"
#include "routes/routes.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Fixes the "Interview" argument so that the routes below cannot differ in it. The strings are
// taken by value and moved on, and the returned RouteDoc is then extended by chained calls such as
// answers, accepts and fails.
RouteDoc interview_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Interview", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// One schema serves both questionSource and the summary of the final analysis, so its source list
// is wider than the two-value lists of a question or an answer. Only source is required; a reader
// has to cope with provider, model and reason being absent.
json provenance_schema() {
  return schema::object({{"source", schema::one_of({"ai", "bank", "heuristic"})},
                         {"provider", schema::text()},
                         {"model", schema::text()},
                         {"reason", schema::text("Why no model was used")}},
                        {"source"});
}

// No required list is given, so an absent flag is allowed as well as a false one.
json star_schema() {
  return schema::object({{"situation", schema::boolean()},
                         {"task", schema::boolean()},
                         {"action", schema::boolean()},
                         {"result", schema::boolean()},
                         {"resultQuantified", schema::boolean()}});
}

// Registered below as InterviewAnswerAnalysis and reached from the session schema through that
// name. Only score, feedback and source are required, because provider and model go with a model's
// scoring while fallbackReason and breakdown go with the heuristic's.
json analysis_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object(
      {{"score", schema::integer(0, 100)},
       {"feedback", schema::text()},
       {"strengths", texts},
       {"improvements", texts},
       {"star", star_schema()},
       {"source", schema::one_of({"ai", "heuristic"})},
       {"provider", schema::text()},
       {"model", schema::text()},
       {"fallbackReason", schema::text("Why the heuristic scored instead of a model")},
       {"breakdown", schema::any_object("The heuristic's criteria with points and what was counted")}},
      {"score", "feedback", "source"});
}

// Builds the parts first (question, response, persona, final analysis) and then places them inline
// in the session object. Only aiAnalysis is a reference by name, so that name must stay equal to
// the one passed to add_schema in add_interview_routes.
json session_schema() {
  const auto texts = schema::list(schema::text());
  // A question also carries its last answer in response, score and feedback. These stay out of the
  // required list so that a question nobody has answered yet still fits.
  const auto question = schema::object(
      {{"id", schema::text()},
       {"question", schema::text()},
       {"type", schema::one_of({"behavioral", "technical", "studio-specific", "intro", "closing"})},
       {"difficulty", schema::one_of({"easy", "medium", "hard"})},
       {"expectedDuration", schema::integer("Seconds")},
       {"tags", texts},
       {"followUps", texts},
       {"source", schema::one_of({"ai", "bank"})},
       {"response", schema::text("The last answer, once given")},
       {"score", schema::integer(0, 100)},
       {"feedback", schema::text()}},
      {"id", "question", "type"});
  // The aiAnalysis field is required for every response, also when no model was involved: the
  // schema it refers to allows heuristic as source. Readers should look at that source and not at
  // the field's name.
  const auto response = schema::object({{"questionId", schema::text()},
                                        {"questionIndex", schema::integer()},
                                        {"transcript", schema::text()},
                                        {"duration", schema::number("Seconds")},
                                        {"confidence", schema::number()},
                                        {"timestamp", schema::integer("Milliseconds since the epoch")},
                                        {"aiAnalysis", schema::ref("InterviewAnswerAnalysis")}},
                                       {"questionId", "transcript", "aiAnalysis"});
  // All fields are optional here, so even an empty persona fits the schema.
  const auto persona = schema::object({{"name", schema::text()},
                                       {"role", schema::text()},
                                       {"studioName", schema::text()},
                                       {"background", schema::text()},
                                       {"style", schema::text()},
                                       {"experience", schema::text()}});
  // aiAverageScore may be null, which is a different case from the field being absent, and it is
  // not required either. Both overallScore and analysisSource have to be present, as does
  // provenanceCounts, though the three counts inside it are not required one by one.
  const auto final_analysis = schema::object(
      {{"overallScore", schema::integer(0, 100)},
       {"strengths", texts},
       {"improvements", texts},
       {"recommendations", texts},
       {"analysisSource", schema::one_of({"ai", "heuristic", "mixed", "unknown"})},
       {"feedback", schema::text()},
       {"aiAverageScore", schema::nullable(schema::number())},
       {"provenanceCounts", schema::object({{"ai", schema::integer()},
                                            {"heuristic", schema::integer()},
                                            {"unknown", schema::integer()}})},
       {"answered", schema::integer()},
       {"unanswered", schema::integer()},
       {"summary", provenance_schema()}},
      {"overallScore", "analysisSource", "provenanceCounts"});
  // Two forms of time appear side by side: startTime and endTime are integers in milliseconds,
  // while createdAt and updatedAt are date-time text. The duration is text for display, so 725
  // seconds reads 12m 05s and must not be parsed as a number. The fields endTime, finalAnalysis
  // and score are left out of the required list because a session that is still running is
  // described by this same schema.
  return schema::object(
      {{"id", schema::text()},
       {"studioId", schema::text("A studio id, or job-target")},
       {"studioName", schema::text()},
       {"role", schema::text()},
       {"jobId", schema::text()},
       {"status", schema::one_of({"preparing", "active", "paused", "completed", "cancelled"})},
       {"config", schema::any_object("The session configuration as checked at the start")},
       {"questions", schema::list(question)},
       {"questionSource", provenance_schema()},
       {"currentQuestionIndex", schema::integer()},
       {"totalQuestions", schema::integer()},
       {"responses", schema::list(response)},
       {"totalResponses", schema::integer()},
       {"interviewerPersona", persona},
       {"startTime", schema::integer("Milliseconds since the epoch")},
       {"endTime", schema::integer("Milliseconds since the epoch")},
       {"duration", schema::text("12m 05s")},
       {"finalAnalysis", final_analysis},
       {"score", schema::integer(0, 100)},
       {"overallFeedback", schema::text()},
       {"createdAt", schema::date_time()},
       {"updatedAt", schema::date_time()}},
      {"id", "studioId", "status", "config", "questions", "currentQuestionIndex", "responses",
       "startTime"});
}

// Describes the config object of the start request. Nothing in it is required, so an empty config
// fits the schema. Some limits are part of the schema, such as 1 to 15 for questionCount, while
// others stand only in the description text, such as 1 to 240 minutes for duration. The fields of
// voiceSettings and targetJob are likewise named only in prose, so a change to them has to be made
// in those strings.
json config_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object(
      {{"roleType", schema::text(0, 200)},
       {"roleCategory", schema::text(0, 200)},
       {"experienceLevel", schema::one_of({"entry", "junior", "mid", "senior", "lead", "principal"})},
       {"focusAreas", texts},
       {"duration", schema::number("Minutes, 1-240")},
       {"questionCount", schema::integer(1, 15)},
       {"includeTechnical", schema::boolean()},
       {"includeBehavioral", schema::boolean()},
       {"includeStudioSpecific", schema::boolean()},
       {"enableVoiceMode", schema::boolean()},
       {"technologies", texts},
       {"interviewMode", schema::one_of({"job", "studio"})},
       {"conversationStyle", schema::one_of({"natural", "structured"},
                                            "natural rewrites each next question from the "
                                            "answer before it; structured keeps the set")},
       {"language", schema::one_of({"en-US", "es-ES", "fr-FR", "ja-JP"},
                                   "The language questions and feedback are written in")},
       {"voiceSettings", schema::any_object("microphoneId, speakerId, voiceId, rate, pitch, "
                                            "volume, language")},
       {"targetJob", schema::any_object("id, title, company, location (required), description, "
                                        "requirements, technologies, source, postedDate, url, "
                                        "enrichment")},
       {"candidateContext", schema::object({{"resumeId", schema::text()},
                                            {"coverLetterId", schema::text()},
                                            {"portfolioId", schema::text()}})}});
}

// The json library reads a brace list as an object when every element is a two-item list that
// starts with a string, and as an array otherwise. That is why config becomes an object while
// technologies, a list of two plain strings, becomes an array. An entry in config that is not a
// key and value pair would turn the whole of config into an array.
const json start_example{
    {"studioId", "job-target"},
    {"config",
     {{"roleType", "Gameplay Programmer"},
      {"experienceLevel", "mid"},
      {"questionCount", 5},
      {"conversationStyle", "structured"},
      {"interviewMode", "job"},
      {"technologies", {"Unreal Engine", "C++"}},
      {"targetJob",
       {{"id", "job-1"}, {"title", "Gameplay Programmer"}, {"company", "Ember Games"},
        {"location", "Remote"}}}}}};

// Starting from json::array() matters for the empty case: a default json value is null, so without
// it an empty list of sessions would be sent as null and not as [].
json sessions_json(const std::vector<InterviewSession>& sessions) {
  json list = json::array();
  for (const auto& session : sessions) list.push_back(session_json(session));
  return list;
}

// Common ending of the handlers that get a bare session back: start, read and complete. An error
// is passed on as the service gave it; no handler here picks a status code, so the 404 and 409
// answers named in the docs depend on the errors the service returns.
Result<HttpResponse> session_answer(Result<InterviewSession> session) {
  if (!session) return fail(session.error());
  return json_response(session_json(*session));
}

}  // namespace

// Registers the schemas first, then the routes. The handlers hold the service and the clock by
// value, so they need none of this function's locals after it returns.
void add_interview_routes(Router& router, AppContext& app) {
  // These two names are what schema::ref looks for in this file, in the answers of the routes and
  // in aiAnalysis. Renaming one means renaming every reference to it.
  router.add_schema("InterviewSession", session_schema());
  router.add_schema("InterviewAnswerAnalysis", analysis_schema());
  // Every handler copies this shared_ptr, so one service instance answers all the routes and lives
  // as long as a handler still holds it.
  auto service = std::make_shared<InterviewService>(app.database, app.ai);
  // Handlers copy the lambda and call it while serving a request. Storing a time point here would
  // freeze the clock at the moment of registration.
  const auto now = [] { return std::chrono::system_clock::now(); };

  router.add(
      {.method = Method::get,
       .pattern = "/api/interview/sessions",
       .doc = interview_doc("List interview sessions", "listInterviewSessions",
                            "Every practice session, newest first.")
                  .answers(schema::list(schema::ref("InterviewSession"))),
       .handler = [service](const RequestContext&) -> Result<HttpResponse> {
         // The handler keeps the order it receives, so the newest-first promise in the doc rests
         // on the service's list.
         auto sessions = service->list();
         if (!sessions) return fail(sessions.error());
         return json_response(sessions_json(*sessions));
       }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/interview/sessions",
       .doc = interview_doc(
                  "Start an interview session", "startInterviewSession",
                  "Writes the questions with the AI provider routed for interviewQuestions, from "
                  "the target job or studio, role, level, focus areas and the candidate's resume, "
                  "in the session's language. When no provider answers usably the questions come "
                  "from the built-in bank by role, level and focus areas, and questionSource says "
                  "so (source bank, with the reason).")
                  .accepts(schema::object({{"studioId", schema::text(0, 200, "Blank means job-target")},
                                           {"config", config_schema()}}),
                           start_example)
                  .answers(schema::ref("InterviewSession"))
                  .fails(404, "No studio has this id"),
       .handler = [service, now](const RequestContext& context) -> Result<HttpResponse> {
         // A body that cannot be read as an object ends the request here, before the service is
         // called.
         auto body = context.object_body();
         if (!body) return fail(body.error());
         // The body is handed over whole and no field is looked at here, so checks on studioId and
         // config belong in the service. The route is marked slow because the reply has to wait
         // for the questions, which an AI provider may be writing.
         return session_answer(service->start(*body, now()));
       },
       .slow = true});
  router.add({.method = Method::get,
              .pattern = "/api/interview/sessions/{id}",
              .doc = interview_doc("Read an interview session", "getInterviewSession",
                                   "One session with its questions, answers, scores and, once "
                                   "completed, the final analysis.")
                         .answers(schema::ref("InterviewSession"))
                         .fails(404, "No session has this id"),
              .handler = [service](const RequestContext& context) {
                // An unknown id is not tested here; it comes back as an error in the result and
                // session_answer passes it on.
                return session_answer(service->get(std::string(context.param("id"))));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/interview/sessions/{id}/response",
       .doc = interview_doc(
                  "Answer a question", "answerInterviewQuestion",
                  "Scores the answer with the AI provider routed for interviewFeedback (score, "
                  "feedback, strengths, improvements, STAR check); when no provider answers "
                  "usably the built-in heuristic scores it and the analysis carries source "
                  "heuristic with its breakdown. The question is questionId, else questionIndex, "
                  "else the current one. Sending the same text again for the same question "
                  "records it once. A refused answer changes nothing.")
                  .accepts(schema::object(
                               {{"response", schema::text(1, max_answer_chars)},
                                {"questionIndex", schema::integer()},
                                {"questionId", schema::text()},
                                {"duration", schema::number("Seconds the answer took")},
                                {"confidence", schema::number("Speech recognition confidence, 0-1")}},
                               {"response"}),
                           {{"questionIndex", 0},
                            {"response",
                             "At my last studio our build took 40 minutes, so I set up "
                             "incremental builds and as a result it dropped to 6 minutes."}})
                  .answers(schema::ref("InterviewSession"))
                  .fails(404, "No session has this id")
                  .fails(409, "The session is already completed or cancelled"),
       .handler = [service, now](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         // The second argument names the body key that holds the answer text and has to match the
         // key in the accepts schema above. Reading happens before the service call, so input that
         // fails here never reaches the session.
         auto input = read_answer_input(*body, "response", {});
         if (!input) return fail(input.error());
         // The session comes from the path, while everything about the answer itself travels in
         // the input. The time is taken now, at the call, after the body has been checked.
         auto outcome = service->answer(std::string(context.param("id")), *input, now());
         if (!outcome) return fail(outcome.error());
         // The service returns an outcome that wraps the session, not the session itself, so
         // session_answer does not fit here. Only the session part is sent to the client.
         return json_response(session_json(outcome->session));
       },
       .slow = true});
  router.add({.method = Method::post,
              .pattern = "/api/interview/sessions/{id}/complete",
              .doc = interview_doc("Complete an interview session", "completeInterviewSession",
                                   "Ends the session and adds the final analysis: the overall "
                                   "score (unanswered questions count 0), how many answers the AI "
                                   "and the heuristic scored, strengths, improvements and "
                                   "recommendations.")
                         .takes_no_body()
                         .answers(schema::ref("InterviewSession"))
                         .fails(404, "No session has this id")
                         .fails(409, "The session is already completed or cancelled"),
              .handler = [service, now](const RequestContext& context) {
                // The request has no body, so the id and the current time are all the service gets
                // for closing the session. A session that is already completed or cancelled has to
                // come back as an error, which session_answer forwards.
                return session_answer(service->complete(std::string(context.param("id")), now()));
              }});
  // The improvementTrend figure is a difference of two means and may be negative. With completed
  // sessions scored 50, 60, 70 and 80 in order, the later half averages 75 and the earlier half
  // 55, so the trend is 20. The handler adds nothing to the service's result; json_answer takes
  // both the value and the error case.
  router.add(
      {.method = Method::get,
       .pattern = "/api/interview/stats",
       .doc = interview_doc("Practice statistics", "interviewStats",
                            "Session counts, average, best and last score of completed sessions, "
                            "how answers were scored, and improvementTrend: the mean score of the "
                            "later half of the completed sessions minus the earlier half.")
                  .answers(schema::object({{"totalSessions", schema::integer()},
                                           {"completedSessions", schema::integer()},
                                           {"activeSessions", schema::integer()},
                                           {"averageScore", schema::number()},
                                           {"bestScore", schema::number()},
                                           {"lastScore", schema::number()},
                                           {"improvementTrend", schema::number()},
                                           {"totalResponses", schema::integer()},
                                           {"aiScoredResponses", schema::integer()},
                                           {"heuristicScoredResponses", schema::integer()}},
                                          {"totalSessions", "averageScore", "improvementTrend"})),
       .handler = [service](const RequestContext&) { return json_answer(service->stats()); }});
}

}  // namespace korvane::server
