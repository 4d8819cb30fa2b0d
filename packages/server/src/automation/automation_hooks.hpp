#pragma once

#include <map>
#include <memory>
#include <string>

#include "automation/run_hooks.hpp"

namespace korvane::server {

// The server-side halves of all run kinds, chosen by the run's type.
class AutomationHooks : public RunHooks {
 public:
  void add(std::string type, std::unique_ptr<RunHooks> hooks) {
    kinds_[std::move(type)] = std::move(hooks);
  }
  Result<RunPlan> prepare(const RunInfo& run) override { return kind(run)->prepare(run); }
  Result<nlohmann::json> serve(const RunInfo& run, const ServiceRequest& request) override {
    return kind(run)->serve(run, request);
  }
  Result<nlohmann::json> complete(const RunInfo& run, nlohmann::json result,
                                  const ProgressSink& progress) override {
    return kind(run)->complete(run, std::move(result), progress);
  }

 private:
  RunHooks* kind(const RunInfo& run) {
    auto found = kinds_.find(run.type);
    return found == kinds_.end() ? &unknown_ : found->second.get();
  }
  std::map<std::string, std::unique_ptr<RunHooks>> kinds_;
  PlainRunHooks unknown_{std::chrono::seconds(30)};
};

}  // namespace korvane::server
