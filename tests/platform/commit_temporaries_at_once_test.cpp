// A large commit through a port that serves concurrent calls writes its two temporaries at the
// same time: both whole and flushed before the first rename, a failure answered as the order one
// after the other answers it (the canonical temporary's first), and every stop leaves the old or
// the answered content. Small commits, and ports that do not serve concurrent calls, keep the
// order one after the other.
#include <algorithm>

#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

// Large enough for the commit to write its temporaries at once; in parts, as the Batch files are.
class CommitAtOnce : public DurableFixture {
 public:
  CommitAtOnce() {
    faults.serve_concurrent_calls(true);
    for (int i = 0; i < 40; ++i) texts.push_back(std::string(64 * 1024 + i, char('a' + i % 26)));
    parts.assign(texts.begin(), texts.end());
    for (const auto& text : texts) payload += text;
    write_file(target, "old");
  }

  std::expected<void, CommandError> commit() { return commit_file_durably(ports, target, parts, kKind); }

  std::vector<std::string> texts;
  std::vector<std::string_view> parts;
  std::string payload;
};

TEST_F(CommitAtOnce, BothTemporariesAreWholeAndFlushedBeforeTheFirstRename) {
  // Stopped at the first rename, the commit leaves both temporaries as they were made.
  faults.add_fault(FaultRule{FsOperation::rename, "", 1, FaultAction::stop});
  ASSERT_FALSE(commit());
  EXPECT_EQ(read_file(temp("canonical", 1)), payload);
  EXPECT_EQ(read_file(temp("commit", 2)), payload);
  EXPECT_EQ(read_file(target), "old");

  const auto log = faults.log();
  const auto first_rename = std::find_if(log.begin(), log.end(),
                                         [](const auto& r) { return r.operation == FsOperation::rename; });
  std::vector<Path> flushed;
  for (auto record = log.begin(); record != first_rename; ++record) {
    if (record->operation == FsOperation::fsync) flushed.push_back(record->path);
  }
  std::sort(flushed.begin(), flushed.end());
  EXPECT_EQ(flushed, (std::vector<Path>{temp("canonical", 1), temp("commit", 2)}));
}

TEST_F(CommitAtOnce, AnUndisturbedCommitPublishesTheJoinedPartsAndLeavesNoAuxiliaryFile) {
  ASSERT_TRUE(commit());
  EXPECT_EQ(read_file(target), payload);
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(temps().empty());
}

// One injected failure per row: the temporary and the step that fail, and the one answered.
struct TemporaryFailure {
  const char* name;
  std::vector<std::pair<FsOperation, const char*>> fail;  // each at its first call on that temporary
  const char* answered_role;                              // "canonical" or "commit"
  const char* answered_step;
};

const std::vector<TemporaryFailure>& temporary_failures() {
  static const std::vector<TemporaryFailure> rows = {
      {"create canonical", {{FsOperation::create_exclusive, ".canonical."}}, "canonical", "create temporary file"},
      {"write canonical", {{FsOperation::write, ".canonical."}}, "canonical", "write temporary file"},
      {"flush canonical", {{FsOperation::fsync, ".canonical."}}, "canonical", "write temporary file"},
      {"close canonical", {{FsOperation::close, ".canonical."}}, "canonical", "write temporary file"},
      {"create commit", {{FsOperation::create_exclusive, ".commit."}}, "commit", "create temporary file"},
      {"write commit", {{FsOperation::write, ".commit."}}, "commit", "write temporary file"},
      {"flush commit", {{FsOperation::fsync, ".commit."}}, "commit", "write temporary file"},
      {"close commit", {{FsOperation::close, ".commit."}}, "commit", "write temporary file"},
      {"flush of both", {{FsOperation::fsync, ".commit."}, {FsOperation::fsync, ".canonical."}}, "canonical",
       "write temporary file"},
      {"creation of both", {{FsOperation::create_exclusive, ".commit."}, {FsOperation::create_exclusive, ".canonical."}},
       "canonical", "create temporary file"},
  };
  return rows;
}

class CommitAtOnceFailure : public CommitAtOnce, public ::testing::WithParamInterface<int> {};

TEST_P(CommitAtOnceFailure, AnswersTheFirstTemporarysFailureBeforeTheSecondsAndTouchesNothingElse) {
  const TemporaryFailure& row = temporary_failures()[GetParam()];
  SCOPED_TRACE(row.name);
  for (const auto& [operation, path] : row.fail) faults.fail_at(operation, 1, 5, path);
  const auto result = commit();
  ASSERT_FALSE(result);
  const bool first_failed = std::string_view(row.answered_role) == "canonical";
  const Path answered = first_failed ? temp("canonical", 1) : temp("commit", 2);
  EXPECT_EQ(result.error(), (CommandError{"batch_ledger_replace_failed", unable(row.answered_step, answered), true}));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
  // The second temporary was written beside the first, yet a failed first leaves it behind no
  // more than the order one after the other would; a failed second leaves the first in place.
  if (first_failed) {
    EXPECT_EQ(faults.paths_of(FsOperation::create_exclusive).size(), 2u);  // the two were made at once
    EXPECT_FALSE(read_file(temp("commit", 2)));
  } else {
    EXPECT_EQ(read_file(temp("canonical", 1)), payload);
  }
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "old");
}

INSTANTIATE_TEST_SUITE_P(EachTemporaryStep, CommitAtOnceFailure,
                         ::testing::Range(0, static_cast<int>(temporary_failures().size())),
                         [](const auto& info) { return test_name_of(temporary_failures()[info.param].name); });

TEST_F(CommitAtOnce, AStopAtAnyCallLeavesTheOldOrTheAnsweredContent) {
  // The calls of one undisturbed commit, counted through a port of their own.
  int calls = 0;
  {
    TempDir other;
    const Path other_target = other.path() / "ledger" / "batch_ledger.json";
    FaultInjectingFileSystem counting(posix);
    counting.serve_concurrent_calls(true);
    SequenceUuidSource counting_uuids;
    ASSERT_TRUE(commit_file_durably(DurablePorts{counting, counting_uuids}, other_target, parts, kKind));
    calls = static_cast<int>(counting.log().size());
  }
  ASSERT_GT(calls, 10);
  for (int nth = 1; nth <= calls + 1; ++nth) {
    SCOPED_TRACE(nth);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    write_file(target, "old");
    FaultInjectingFileSystem stopping(posix);
    stopping.serve_concurrent_calls(true);
    stopping.stop_at(std::nullopt, nth);
    SequenceUuidSource stop_uuids;
    const auto result = commit_file_durably(DurablePorts{stopping, stop_uuids}, target, parts, kKind);
    if (!result && result.error().message.find(temp("commit", 2).string()) != std::string::npos) {
      // The second temporary's failure is answered only when the first is whole.
      EXPECT_EQ(read_file(temp("canonical", 1)), payload);
    }
    SequenceUuidSource recovery_uuids(100);
    ASSERT_TRUE(recover_interrupted_commit(DurablePorts{posix, recovery_uuids}, target, kKind));
    const auto after = read_file(target);
    if (result) {
      EXPECT_EQ(after, payload);
    } else {
      EXPECT_TRUE(after == "old" || after == payload);
    }
  }
}

TEST_F(CommitAtOnce, SmallCommitsAndPortsWithoutConcurrentCallsKeepTheOrderOneAfterTheOther) {
  struct Case {
    const char* name;
    bool concurrent;
    bool large;
  };
  for (const Case& c : {Case{"small payload", true, false}, Case{"sequential port", false, true}}) {
    SCOPED_TRACE(c.name);
    FaultInjectingFileSystem port(posix);
    port.serve_concurrent_calls(c.concurrent);
    port.fail_at(FsOperation::create_exclusive, 1, 5, ".canonical.");
    SequenceUuidSource case_uuids;
    const std::vector<std::string_view> small = {"n", "ew"};
    const auto result =
        commit_file_durably(DurablePorts{port, case_uuids}, target, c.large ? parts : small, kKind);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, unable("create temporary file", temp("canonical", 1)));
    // One after the other: the second temporary is never begun after the first failed.
    EXPECT_EQ(port.paths_of(FsOperation::create_exclusive), (std::vector<Path>{temp("canonical", 1)}));
  }
  // Undisturbed, a small commit in parts publishes them joined.
  const std::vector<std::string_view> small = {"n", "", "ew"};
  ASSERT_TRUE(commit_file_durably(ports, target, small, kKind));
  EXPECT_EQ(read_file(target), "new");
}

}  // namespace
}  // namespace kestrum::platform::testing
