// What a front end does with the run ids it holds across kills of real --headless processes:
// a new run is held until it is acknowledged, and after every restart each held id is sent
// again with recoverOnly, then acknowledged; an ambiguous outcome is reconciled, then
// acknowledged. The crash tests of runs and of Batches drive their processes through this one
// piece, so both check the same front-end behaviour.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrum::testing {

// Kills need no power cut, so the HOMEs go on tmpfs where there is one: a kill costs a start.
inline std::filesystem::path crash_home_parent() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

class HeldOperations {
 public:
  enum class Step { run, recover, acknowledge, reconcile };
  // Sends one command; none when the process died before it answered.
  using Ask = std::function<std::optional<json::Value>(Step, const std::string& command, const std::string& args)>;
  // Every run result answered, first or on recovery.
  using OnResult = std::function<void(const json::Value& result)>;
  using Fault = std::function<void(std::string)>;

  HeldOperations(std::string recipe_json, OnResult on_result, Fault fault)
      : recipe_json_(std::move(recipe_json)), on_result_(std::move(on_result)), fault_(std::move(fault)) {}

  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }
  static std::string code(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    const json::Value* found = error && error->is_object() ? error->as_object().find("code") : nullptr;
    return found && found->is_string() ? found->as_string() : "";
  }

  std::string request(const std::string& id, bool recover_only, const std::string& recipe_json) const {
    return R"({"request":{"operationId":")" + id + R"(","recipe":)" + recipe_json + R"(,"recoverOnly":)" +
           (recover_only ? "true" : "false") + "}}";
  }
  std::string request(const std::string& id, bool recover_only) const { return request(id, recover_only, recipe_json_); }

  // Re-sends every held id; false when the process died on the way.
  bool resend_held(const Ask& ask) {
    const std::vector<std::string> held(held_.begin(), held_.end());  // acknowledging changes held_
    for (const std::string& id : held) {
      auto answer = ask(Step::recover, "run_workflow", request(id, true));
      if (!answer) return false;
      if (const json::Value* result = ok(*answer)) {
        on_result_(*result);
        if (!acknowledge(ask, id)) return false;
        continue;
      }
      const std::string failure = code(*answer);
      if (failure == "workflow_result_not_committed") {
        held_.erase(id);
      } else if (failure == "workflow_operation_outcome_ambiguous") {
        auto reconciled = ask(Step::reconcile, "reconcile_workflow_operation", request(id, false));
        if (!reconciled) return false;
        reconciled_.insert(id);
        if (!acknowledge(ask, id)) return false;
      } else if (failure == "workflow_operation_already_reconciled") {
        reconciled_.insert(id);
        if (!acknowledge(ask, id)) return false;
      } else {
        fault_("recover " + id + ": " + json::to_compact_text(*answer));
        held_.erase(id);
      }
    }
    return true;
  }

  // Runs a new id (with another recipe when given) and acknowledges its result. The answer of
  // the run, or none when the process died before the run or its acknowledgement answered.
  std::optional<json::Value> run_new(const Ask& ask, std::mt19937_64& random,
                                     const std::optional<std::string>& recipe_json = std::nullopt) {
    char id[37];
    std::snprintf(id, sizeof id, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xffff), static_cast<unsigned>(random() & 0xfff),
                  static_cast<unsigned>(random() & 0xfff), static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    held_.insert(id);
    issued_.insert(id);
    auto answer = ask(Step::run, "run_workflow", request(id, false, recipe_json.value_or(recipe_json_)));
    if (!answer) return std::nullopt;
    if (const json::Value* result = ok(*answer)) {
      on_result_(*result);
      if (!acknowledge(ask, id)) return std::nullopt;
    } else {
      held_.erase(id);
    }
    return answer;
  }

  const std::set<std::string>& held() const { return held_; }
  const std::set<std::string>& issued() const { return issued_; }
  const std::set<std::string>& reconciled() const { return reconciled_; }

 private:
  bool acknowledge(const Ask& ask, const std::string& id) {
    auto answer = ask(Step::acknowledge, "acknowledge_workflow_operation", request(id, false));
    if (!answer) return false;
    if (ok(*answer)) {
      held_.erase(id);
    } else {
      fault_("acknowledge " + id + ": " + json::to_compact_text(*answer));
    }
    return true;
  }

  std::string recipe_json_;
  OnResult on_result_;
  Fault fault_;
  std::set<std::string> held_;
  std::set<std::string> issued_;
  std::set<std::string> reconciled_;
};

}  // namespace kestrum::testing
