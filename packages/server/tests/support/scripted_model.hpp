#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fake_provider.hpp"

namespace korvane::server::testing {

// An OpenAI-compatible model on loopback that answers each chat completion with the next
// reply text of its script (500 once the script is used up), so a test decides exactly what
// the model says: valid JSON, prose, broken JSON.
class ScriptedModel {
 public:
  explicit ScriptedModel(std::vector<std::string> replies);

  std::string base_url() const { return provider_->base_url(); }
  // The messages of every chat completion asked, in order.
  std::vector<nlohmann::json> conversations() const;
  // The last message (the user's) of request `index`.
  std::string last_message(std::size_t index) const;

 private:
  struct Script {
    std::mutex mutex;
    std::deque<std::string> replies;
  };
  std::shared_ptr<Script> script_;
  std::unique_ptr<FakeProvider> provider_;
};

}  // namespace korvane::server::testing
