// The argument list of the dispatch fuzz target is the command table's: the same 56 names,
// and for each the same keys in the same order with the same types and optional flags. The
// fuzz target cannot include the families' rows, so this is what keeps it from drifting.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <tuple>

#include "app/dispatch/command_table.hpp"
#include "fuzz/dispatch_arguments.hpp"

namespace kestrum::app {
namespace {

TEST(DispatchFuzzArguments, AreTheArgumentsOfEveryRowOfTheTable) {
  std::set<std::string_view> listed;
  std::apply(
      [&](const auto&... entry) {
        auto compare = [&](const auto& one) {
          SCOPED_TRACE(one.name);
          EXPECT_TRUE(listed.insert(one.name).second) << "listed twice";
          const CommandRow* row = find_command(one.name);
          ASSERT_NE(row, nullptr) << "not a command of the table";
          EXPECT_EQ(describe_arguments(one.list), row->arguments);
        };
        (compare(entry), ...);
      },
      fuzz::kCommandArguments);
  EXPECT_EQ(listed.size(), command_table().size());
}

}  // namespace
}  // namespace kestrum::app
