#include "auth/auth_service.hpp"
#include "core/json_fields.hpp"
#include "routes/routes.hpp"

namespace korvane::server {
namespace {

nlohmann::json status_json(const AuthStatus& status) {
  return {{"authRequired", status.auth_required},
          {"configured", status.configured},
          {"bootstrapRequired", status.bootstrap_required},
          {"setupTokenConfigured", status.setup_token_configured}};
}

RouteDoc auth_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Auth", std::move(summary), std::move(operation_id), std::move(description));
}

nlohmann::json new_key_schema() {
  return schema::object({{"configured", schema::boolean()},
                         {"apiKey", schema::text("The new key; it is shown only this once")},
                         {"message", schema::text()}},
                        {"configured", "apiKey"});
}

}  // namespace

void add_auth_routes(Router& router, AppContext& app) {
  AuthService& auth = app.auth;
  router.add({.method = Method::get,
              .pattern = "/api/auth/status",
              .access = Access::open,
              .doc = auth_doc("Authentication status", "authStatus",
                              "Whether a key is required, configured, still to be minted, and "
                              "whether a setup token exists.")
                         .answers(schema::object({{"authRequired", schema::boolean()},
                                                  {"configured", schema::boolean()},
                                                  {"bootstrapRequired", schema::boolean()},
                                                  {"setupTokenConfigured", schema::boolean()}},
                                                 {"authRequired", "configured",
                                                  "bootstrapRequired", "setupTokenConfigured"})),
              .handler = [&auth](const RequestContext&) -> Result<HttpResponse> {
                return json_response(status_json(auth.status()));
              }});

  router.add({.method = Method::post,
              .pattern = "/api/auth/init",
              .access = Access::open,
              .doc = auth_doc("Mint the first API key", "authInit",
                              "Exchanges the operator setup token for the workspace's first API "
                              "key. The key is shown once.")
                         .accepts(schema::object({{"setupToken", schema::text(1, 1024)}},
                                                 {"setupToken"}),
                                  {{"setupToken", "paste-the-setup-token"}})
                         .answers(new_key_schema())
                         .fails(409, "A key exists already"),
              .handler = [&auth](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                auto token = JsonFields(*body).text("setupToken", 1024);
                if (!token) return fail(token.error());
                auto key = auth.init(*token);
                if (!key) return fail(key.error());
                return json_response(
                    {{"configured", true},
                     {"apiKey", *key},
                     {"message", "API key created. Store it now: it will not be shown again."}});
              },
              .body_limit = 16 * 1024});

  router.add({.method = Method::get,
              .pattern = "/api/auth/configured",
              .doc = auth_doc("Whether an API key exists", "authConfigured",
                              "True when the workspace has an active API key.")
                         .answers(schema::object({{"configured", schema::boolean()}},
                                                 {"configured"})),
              .handler = [&auth](const RequestContext&) -> Result<HttpResponse> {
                return json_response({{"configured", auth.status().configured}});
              }});

  router.add({.method = Method::post,
              .pattern = "/api/auth/rotate",
              .doc = auth_doc("Rotate the API key", "authRotate",
                              "Replaces the workspace key with a new one, returned once. The old "
                              "key stops working at once.")
                         .takes_no_body()
                         .answers(new_key_schema()),
              .handler = [&auth](const RequestContext&) -> Result<HttpResponse> {
                auto key = auth.rotate();
                if (!key) return fail(key.error());
                return json_response({{"configured", true}, {"apiKey", *key}});
              }});

  router.add({.method = Method::post,
              .pattern = "/api/auth/revoke",
              .doc = auth_doc("Revoke the API key", "authRevoke",
                              "Revokes every key. A new key is then minted through the setup "
                              "token, as on first run.")
                         .takes_no_body()
                         .answers(schema::object({{"configured", schema::boolean()},
                                                  {"revoked", schema::boolean()}},
                                                 {"configured", "revoked"})),
              .handler = [&auth](const RequestContext&) -> Result<HttpResponse> {
                if (auto revoked = auth.revoke(); !revoked) return fail(revoked.error());
                return json_response({{"configured", false}, {"revoked", true}});
              }});

  router.add({.method = Method::post,
              .pattern = "/api/auth/ws-ticket",
              .doc = auth_doc("Ticket for a WebSocket", "authWsTicket",
                              "A single-use ticket, valid for 30 seconds, to append as ?ticket= "
                              "to a socket URL (browsers cannot send headers on sockets).")
                         .takes_no_body()
                         .answers(schema::object({{"ticket", schema::text()},
                                                  {"expiresInSeconds", schema::integer()}},
                                                 {"ticket", "expiresInSeconds"})),
              .handler = [&auth](const RequestContext&) -> Result<HttpResponse> {
                return json_response({{"ticket", auth.issue_socket_ticket()},
                                      {"expiresInSeconds", SocketTickets::lifetime.count()}});
              }});
}

}  // namespace korvane::server
