// Rule tables of the content gates: each case changes one thing of a valid document and names
// the failure it must answer (code and message), or none.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>

#include "model/command_error.hpp"

namespace kestrum::testing {

struct RuleOutcome {
  const char* code = nullptr;  // nullptr: passes
  std::string message;
};

inline const RuleOutcome kPasses{};

inline void expect_rule(const std::expected<void, model::CommandError>& result, const RuleOutcome& expected,
                        const std::string& label) {
  if (expected.code == nullptr) {
    EXPECT_TRUE(result) << label << ": " << (result ? "" : result.error().code + " " + result.error().message);
    return;
  }
  ASSERT_FALSE(result) << label << " passed, expected " << expected.code;
  EXPECT_EQ(result.error().code, expected.code) << label;
  EXPECT_EQ(result.error().message, expected.message) << label;
  EXPECT_TRUE(result.error().recoverable) << label;
}

template <class Draft>
struct RuleCase {
  const char* name;
  std::function<void(Draft&)> change;
  RuleOutcome expected;
};

}  // namespace kestrum::testing
