#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_dir.hpp"

namespace korvane::server::testing {

// A running server with a fresh data folder, and helpers to set up its first API key.
class ServerTest : public ::testing::Test {
 protected:
  void start_server(ServerProcess::Environment extra = {},
                    std::filesystem::path program = ServerProcess::binary());
  // Mints the first key with the setup token the server wrote to its data folder.
  std::string mint_key();

  HttpResult get(const std::string& path, const Headers& headers = {}) {
    return http_request("GET", server->url(path), headers);
  }
  HttpResult send(const std::string& method, const std::string& path, const std::string& body,
                  const Headers& headers = {}) {
    return http_request(method, server->url(path), headers, body);
  }
  HttpResult get_as(const std::string& key, const std::string& path) {
    return get(path, bearer(key));
  }
  HttpResult send_as(const std::string& key, const std::string& method, const std::string& path,
                     const nlohmann::json& body) {
    return send(method, path, body.dump(), bearer(key));
  }

  std::string setup_token() const;

  // Health answers and a write commits and reads back at once: how every case of hostile
  // input ends, to show that it left neither a broken server nor an open transaction behind.
  void expect_serving(const std::string& key);

  // The calendar day (YYYY-MM-DD) in the server's own time zone, from its own answer.
  std::string server_today(const std::string& key);

  // Runs SQL straight on the workspace file (WAL lets it share the file with the running
  // server): fixtures for data that no route writes.
  void exec_sql(const std::string& sql);

  TempDir temp;
  std::filesystem::path data_dir = temp.path() / "data";
  std::unique_ptr<ServerProcess> server;
};

// A started server with its first key minted: most tests begin here.
class KeyedServerTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  // A one-time socket ticket bought with the key.
  std::string ticket();
  nlohmann::json exported();

  std::string key;
};

}  // namespace korvane::server::testing
