#include "support/scripted_model.hpp"

namespace korvane::server::testing {

ScriptedModel::ScriptedModel(std::vector<std::string> replies)
    : script_(std::make_shared<Script>()) {
  script_->replies.assign(replies.begin(), replies.end());
  provider_ = std::make_unique<FakeProvider>([script = script_](const FixtureRequest& request) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    std::string reply;
    {
      std::lock_guard lock(script->mutex);
      if (script->replies.empty()) {
        return FixtureAnswer{.status = 500, .body = R"({"error":{"message":"script done"}})"};
      }
      reply = std::move(script->replies.front());
      script->replies.pop_front();
    }
    const nlohmann::json answer{
        {"model", body.value("model", "scripted")},
        {"choices", {{{"message", {{"role", "assistant"}, {"content", reply}}}}}},
        {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 50}}}};
    return FixtureAnswer{.body = answer.dump()};
  });
}

std::vector<nlohmann::json> ScriptedModel::conversations() const {
  std::vector<nlohmann::json> out;
  for (const auto& request : provider_->requests()) {
    out.push_back(nlohmann::json::parse(request.body, nullptr, false).value("messages",
                                                                         nlohmann::json()));
  }
  return out;
}

std::string ScriptedModel::last_message(std::size_t index) const {
  const auto all = conversations();
  if (index >= all.size() || !all[index].is_array() || all[index].empty()) return {};
  return all[index].back().value("content", "");
}

}  // namespace korvane::server::testing
