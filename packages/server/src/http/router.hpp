#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"
#include "http/http_types.hpp"

namespace korvane::server {

// What the API document says about one query parameter.
struct ParameterDoc {
  std::string name;
  std::string description;
  bool required = false;
  nlohmann::json example;  // null when there is none
  std::string type = "string";
};

// What a route answers on success: a status, a media type and the schema of the body (null
// for an answer without a body, such as 204).
struct AnswerDoc {
  int status = 200;
  std::string media_type = "application/json";
  nlohmann::json schema;
  std::string description = "Success";
};

// The documentation half of a route; the OpenAPI document is generated from these. Every
// route declares its answer (answers…) and, when its method carries a body (POST, PUT,
// PATCH), its request body (accepts) or that it reads none (takes_no_body); the route table
// test names any route that does not. Build one with documented(…) and chain:
//
//   .doc = documented("Jobs", "Save a job", "saveJob", "Adds the job to the saved list.")
//              .accepts(schema::object({{"jobId", schema::text(1, 200)}}, {"jobId"}),
//                       {{"jobId", "greenhouse-riotgames-4012"}})
//              .answers(schema::ref("SavedJob"))
//              .fails(404, "No job has this id")
struct RouteDoc {
  std::string tag;
  std::string summary;
  std::string operation_id;
  std::string description;
  std::vector<ParameterDoc> query;
  // The JSON request body; the example is where the API reference's tester starts.
  std::optional<nlohmann::json> body_schema;
  std::optional<nlohmann::json> body_example;
  bool body_required = false;
  bool no_body = false;
  std::optional<AnswerDoc> answer;
  // Failures beyond the ones every route may give (400, 401, 500): status and when.
  std::vector<std::pair<int, std::string>> failures;

  RouteDoc accepts(nlohmann::json schema, nlohmann::json example, bool required = true) &&;
  RouteDoc takes_no_body() &&;
  RouteDoc answers(nlohmann::json schema, std::string description = "Success") &&;
  RouteDoc answers(AnswerDoc answer) &&;
  RouteDoc answers_nothing(std::string description = "Done; no body") &&;
  RouteDoc with_query(std::vector<ParameterDoc> parameters) &&;
  RouteDoc fails(int status, std::string when) &&;
};

// open_until_first_key serves first-run setup: the wizard tests the local AI provider before
// the workspace's first key is minted; once a key exists the route needs it like any other.
enum class Access { open, key_required, open_until_first_key };

inline constexpr std::size_t default_body_limit = 1024 * 1024;

class RequestContext {
 public:
  RequestContext(const HttpRequest& request,
                 std::vector<std::pair<std::string, std::string>> params)
      : request_(request), params_(std::move(params)) {}

  const HttpRequest& request() const { return request_; }
  // A path parameter by name ({id} in the pattern); empty when the pattern has none.
  std::string_view param(std::string_view name) const;
  std::optional<std::string> query(std::string_view name) const {
    return request_.query_value(name);
  }
  // The body as a JSON object: an empty body reads as {}, anything else must be an object.
  Result<nlohmann::json> object_body() const;
  // The body as any JSON value; an empty body is refused.
  Result<nlohmann::json> json_body() const;

 private:
  const HttpRequest& request_;
  std::vector<std::pair<std::string, std::string>> params_;
};

using Handler = std::function<Result<HttpResponse>(const RequestContext&)>;
// The answer a route keeps in memory, or nothing when it has none that is still current.
using KeptAnswer = std::function<std::optional<HttpResponse>(const RequestContext&)>;

struct Route {
  Method method = Method::get;
  std::string pattern;  // /api/jobs/{id}
  Access access = Access::key_required;
  RouteDoc doc;
  Handler handler;
  std::size_t body_limit = default_body_limit;
  // Set when the handler waits on the outside world (an AI provider, a job board, an SMTP
  // server): it then runs on the slow pool, so quick requests never queue behind it. The
  // handler must not hold a database connection while it waits.
  bool slow = false;
  // For a route whose answer is kept in memory (storage/kept_per_generation): gives it when it
  // is still current, which costs one change-counter read. It is tried on the network thread
  // itself, sparing the two thread hand-offs of a pool; the handler runs when it gives nothing.
  KeptAnswer kept_answer;
};

struct RouteMatch {
  const Route* route = nullptr;  // null when nothing matched
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<Method> allowed;  // when the path exists with other methods
};

// Maps METHOD /path/{param} to handlers. Static segments win over parameters, so
// /api/studios/analytics is never taken for /api/studios/{id}.
class Router {
 public:
  void add(Route route);
  RouteMatch match(Method method, std::string_view path) const;
  const std::vector<Route>& routes() const { return routes_; }

  // A schema that route documentation refers to by name (schema::ref), such as the job
  // record several routes answer with. Registering one name twice is a programming error.
  void add_schema(std::string name, nlohmann::json schema);
  const std::map<std::string, nlohmann::json>& schemas() const { return schemas_; }

  // Frees the documentation of every route and the named schemas, once the OpenAPI document
  // has been written from them: they are about a megabyte of JSON trees nothing reads again.
  void drop_docs();

 private:
  // A pattern split into segments once, when its route is added; `text` is the parameter's
  // name for a parameter segment.
  struct Segment {
    std::string text;
    bool parameter = false;
  };

  std::vector<Route> routes_;
  std::vector<std::vector<Segment>> patterns_;  // by the index of the route
  std::map<std::string, nlohmann::json> schemas_;
};

}  // namespace korvane::server
