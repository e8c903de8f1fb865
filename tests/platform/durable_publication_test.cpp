// The publication steps over the three file systems: on the real one, the calls each operation
// makes and their order (the writers' crash sweeps count on it) and what each failed step
// answers and leaves; on the power-cut model, a writer stopped at every call in turn, seen as
// the process left it and again after a power cut.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/crash_model_file_system.hpp"
#include "platform/durable_publication.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

using testing::kEio;
using testing::read_file;
using testing::write_file;

namespace fs = std::filesystem;

// Checks the publication functions in two ways. The fixture's tests run them on a real folder
// through a logging wrapper, compare the calls made, then fail chosen calls and compare the
// reported step, path and remaining files. The sweeps further down run them on a model file
// system, stop them at each call in turn, and test the state left behind before and after a power
// cut. Both parts are driven by tables whose rows hold the operation as a function, so a new
// operation is mostly a new row. The call counts in the fault rows depend on the order that the
// call lists pin.
class Publication : public ::testing::Test {
 public:
  // The members are already initialised when the constructor body runs, so reset() can use the
  // paths declared below it.
  Publication() { reset(); }

  // The folder as each case starts: "t" (old) and its temporary ".t.tmp" (new).
  void reset() {
    // Clears what an earlier case left, such as "free", "n" or "folder.bak". This goes straight to
    // std::filesystem, so nothing of it appears in the log.
    fs::remove_all(dir);
    fs::create_directory(dir);
    write_file(target, "old");
    write_file(temporary, "new");
  }

  // The calls since the last clear, as "operation path [second path]" relative to the test folder.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    const auto shown = [&](const Path& path) {
      // The temporary folder changes from run to run, so paths are shown relative to it: its
      // subfolder is "d" and the folder itself is ".".
      const std::string relative = path.lexically_relative(temp_dir.path()).string();
      return relative.empty() ? std::string(".") : relative;
    };
    for (const OperationRecord& record : faults.log()) {
      std::string line = std::string(fs_operation_name(record.operation)) + " " + shown(record.path);
      // A rename has two paths and gives "rename d/t d/.t.bak"; records without a second path end
      // after the first.
      if (!record.second_path.empty()) line += " " + shown(record.second_path);
      lines.push_back(std::move(line));
    }
    return lines;
  }
  // A missing file compares equal to std::nullopt, which lets the tables state absence as an
  // expected value.
  std::optional<std::string> content(const Path& path) const { return read_file(path); }

  testing::TempDir temp_dir;
  Path dir = temp_dir.path() / "d";
  Path target = dir / "t";
  Path temporary = dir / ".t.tmp";
  Path backup = dir / ".t.bak";
  PosixFileSystem posix;
  FaultInjectingFileSystem faults{posix};
};

TEST_F(Publication, EachOperationMakesItsCallsInOrder) {
  struct Case {
    const char* name;
    // The qualified name is the result type of the functions under test. Plain Publication means
    // the fixture here, which is passed in so that each function can reach its paths.
    std::function<platform::Publication(FileSystem&, Publication&)> run;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {"a new file, flushed with its folder",
       [](FileSystem& fs, Publication& t) { return write_new_file_durably(fs, t.dir / "n", "bytes"); },
       {"create_exclusive d/n", "write d/n", "fsync d/n", "close d/n", "sync_directory d"}},
      {"one replacing rename",
       [](FileSystem& fs, Publication& t) { return publish_replacing(fs, t.temporary, t.target); },
       {"rename d/.t.tmp d/t", "sync_directory d"}},
      {"the swap onto a free name",
       [](FileSystem& fs, Publication& t) {
         // Two folders are given, so two flushes follow, in the order of the array: "d" and then
         // ".".
         const Path folders[] = {t.dir, t.temp_dir.path()};
         return publish_file_by_backup_swap(fs, t.temporary, t.dir / "free", std::nullopt, folders);
       },
       {"rename d/.t.tmp d/free", "sync_directory d", "sync_directory ."}},
      {"the swap over a present file",
       [](FileSystem& fs, Publication& t) {
         // With a backup name the present file is moved aside first. The backup is deleted before
         // the single flush, so one flush covers both renames and the deletion.
         const Path folders[] = {t.dir};
         return publish_file_by_backup_swap(fs, t.temporary, t.target, t.backup, folders);
       },
       {"rename d/t d/.t.bak", "rename d/.t.tmp d/t", "unlink d/.t.bak", "sync_directory d"}},
      {"a staged folder over a present one, its backup kept",
       [](FileSystem& fs, Publication& t) {
         // The parameter fs hides the namespace alias of the same name, but a name in front of
         // "::" is looked up among namespaces and types only, so this still calls std::filesystem.
         // These two folders are therefore made outside the log. Unlike the file swap, the folder
         // swap has no deletion in its list: the old folder stays under the backup name.
         fs::create_directory(t.dir / "staging");
         fs::create_directory(t.dir / "folder");
         return publish_staged_folder(fs, t.dir / "staging", t.dir / "folder", t.dir / "folder.bak");
       },
       {"rename d/folder d/folder.bak", "rename d/staging d/folder", "sync_directory d"}},
      {"files deleted, then their folder flushed once",
       [](FileSystem& fs, Publication& t) {
         // Two deletions in the same folder share one flush at the end.
         const Path files[] = {t.target, t.temporary};
         return delete_files_durably(fs, t.dir, files);
       },
       {"unlink d/t", "unlink d/.t.tmp", "sync_directory d"}},
      {"nothing to delete, nothing flushed",
       [](FileSystem& fs, Publication& t) { return delete_files_durably(fs, t.dir, {}); },
       {}},
      {"a removal confirmed in its existing folder",
       [](FileSystem& fs, Publication& t) { return confirm_removal_durably(fs, t.dir / "gone"); },
       {"stat d", "sync_directory d"}},
      {"a removal whose folder is gone too",
       [](FileSystem& fs, Publication& t) { return confirm_removal_durably(fs, t.dir / "gone" / "x"); },
       {"stat d/gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Must come right before the run, since the expected list is compared with the whole log.
    faults.clear_log();
    const auto outcome = c.run(faults, *this);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().error.message);
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(Publication, TheSwapLeavesTheNewFileAloneUnderTheNameAndCommitsBeforeItsFlushes) {
  std::size_t calls_at_commit = 0;
  const Path folders[] = {dir};
  // The callback records the length of the log when it is called. Three calls mean that it runs
  // after the backup's deletion and before the first flush, so a caller is told of the commit even
  // if a flush then fails.
  ASSERT_TRUE(publish_file_by_backup_swap(faults, temporary, target, backup, folders,
                                          [&] { calls_at_commit = faults.log().size(); }));
  EXPECT_EQ(calls_at_commit, 3u);  // both renames and the backup's deletion, no flush yet
  EXPECT_EQ(content(target), "new");
  EXPECT_EQ(testing::list_names(dir), std::vector<std::string>{"t"});
}

TEST_F(Publication, DirectoriesAreCreatedWithTheEntryOfEachFlushed) {
  ASSERT_TRUE(create_directories_with_synced_entries(faults, dir / "a" / "b", false));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  // Top down, each new folder's parent in the order of creation: "a" is entered in dir and "b" in
  // "a". Neither names "b", which is still empty.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{dir, dir / "a"}));

  // The folders exist from here on. With the flag off the call makes no flush; with it on, it
  // flushes only the parent of the last folder, not the whole chain.
  for (const bool parent_too : {false, true}) {
    SCOPED_TRACE(parent_too ? "parent flushed when present" : "nothing flushed when present");
    faults.clear_log();
    ASSERT_TRUE(create_directories_with_synced_entries(faults, dir / "a" / "b", parent_too));
    EXPECT_EQ(faults.paths_of(FsOperation::sync_directory),
              parent_too ? std::vector<Path>{dir / "a"} : std::vector<Path>{});
  }
}

// One failed call per row: the step and path the operation answers, and what stays on disk.
TEST_F(Publication, EveryFailedStepIsNamedWithItsPathAndTheSystemsError) {
  struct Case {
    const char* name;
    std::function<platform::Publication(FileSystem&, Publication&)> run;
    std::vector<FaultRule> faults;
    PublishStep step;
    // A function and not a plain path, because the path is worked out from the fixture handed to
    // it, like the operation itself.
    std::function<Path(const Publication&)> path;
    // True only when putting the old file back fails as well; the failure then carries a second
    // error.
    bool restore_failed;
    // In these three fields std::nullopt means that the name must be absent afterwards.
    std::optional<std::string> target_after;
    std::optional<std::string> backup_after;
    std::optional<std::string> temporary_after;
  };
  const auto swap = [](FileSystem& fs, Publication& t) {
    const Path folders[] = {t.dir};
    return publish_file_by_backup_swap(fs, t.temporary, t.target, t.backup, folders);
  };
  // Writes to the separate name "n", so "t" and its temporary file must come out of these rows
  // unchanged.
  const auto fresh = [](FileSystem& fs, Publication& t) { return write_synced_file(fs, t.dir / "n", "bytes"); };
  // The path is left empty in these rows, so the count runs over the operation's calls on
  // different paths: rename 2 is the second rename, whichever file it moves.
  const auto at = [](FsOperation operation, int nth, std::string path = {}) {
    return FaultRule{operation, std::move(path), nth, FaultAction::fail};
  };
  // In the swap, rename 1 sets "t" aside, rename 2 brings the temporary file in, and rename 3 puts
  // the old file back. Failing 2 alone ends with "old" under "t" again. Failing 2 and 3 leaves "t"
  // absent and "old" under the backup name. A failed flush comes after the backup's deletion, so
  // the new file stays and nothing is put back. The first row needs no fault, because the name is
  // already taken.
  const std::vector<Case> cases{
      {"create over an existing name",
       [](FileSystem& fs, Publication& t) { return write_synced_file(fs, t.target, "x"); }, {}, PublishStep::create,
       [](const Publication& t) { return t.target; }, false, "old", std::nullopt, "new"},
      {"write", fresh, {at(FsOperation::write, 1)}, PublishStep::write,
       [](const Publication& t) { return t.dir / "n"; }, false, "old", std::nullopt, "new"},
      {"flush of the data", fresh, {at(FsOperation::fsync, 1)}, PublishStep::sync,
       [](const Publication& t) { return t.dir / "n"; }, false, "old", std::nullopt, "new"},
      {"close", fresh, {at(FsOperation::close, 1)}, PublishStep::close,
       [](const Publication& t) { return t.dir / "n"; }, false, "old", std::nullopt, "new"},
      {"flush of the new file's folder",
       [](FileSystem& fs, Publication& t) { return write_new_file_durably(fs, t.dir / "n", "bytes"); },
       {at(FsOperation::sync_directory, 1)}, PublishStep::sync_folder, [](const Publication& t) { return t.dir; },
       false, "old", std::nullopt, "new"},
      {"the replacing rename",
       [](FileSystem& fs, Publication& t) { return publish_replacing(fs, t.temporary, t.target); },
       {at(FsOperation::rename, 1)}, PublishStep::publish, [](const Publication& t) { return t.target; }, false,
       "old", std::nullopt, "new"},
      {"the flush after the replacing rename",
       [](FileSystem& fs, Publication& t) { return publish_replacing(fs, t.temporary, t.target); },
       {at(FsOperation::sync_directory, 1)}, PublishStep::sync_folder, [](const Publication& t) { return t.dir; },
       false, "new", std::nullopt, std::nullopt},
      {"the swap's rename onto a free name",
       [](FileSystem& fs, Publication& t) {
         // Without a backup there is no old file to set aside, so a failed rename is reported as
         // publish and not as stage or replace.
         const Path folders[] = {t.dir};
         return publish_file_by_backup_swap(fs, t.temporary, t.dir / "free", std::nullopt, folders);
       },
       {at(FsOperation::rename, 1)}, PublishStep::publish, [](const Publication& t) { return t.dir / "free"; },
       false, "old", std::nullopt, "new"},
      {"setting the present file aside", swap, {at(FsOperation::rename, 1)}, PublishStep::stage,
       [](const Publication& t) { return t.target; }, false, "old", std::nullopt, "new"},
      {"the rename in, the old file put back", swap, {at(FsOperation::rename, 2)}, PublishStep::replace,
       [](const Publication& t) { return t.target; }, false, "old", std::nullopt, "new"},
      {"the rename in and the put-back", swap, {at(FsOperation::rename, 2), at(FsOperation::rename, 3)},
       PublishStep::replace, [](const Publication& t) { return t.target; }, true, std::nullopt, "old", "new"},
      {"the flush after the swap", swap, {at(FsOperation::sync_directory, 1)}, PublishStep::sync_folder,
       [](const Publication& t) { return t.dir; }, false, "new", std::nullopt, std::nullopt},
      {"a deletion stops the rest, and nothing is flushed",
       [](FileSystem& fs, Publication& t) {
         // The temporary file comes first on purpose: the second unlink fails, so the first file
         // is gone while "t" keeps its old content.
         const Path files[] = {t.temporary, t.target};
         return delete_files_durably(fs, t.dir, files);
       },
       {at(FsOperation::unlink, 2)}, PublishStep::remove, [](const Publication& t) { return t.target; }, false,
       "old", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    FaultInjectingFileSystem failing(posix);  // fresh rules and log for each row
    for (const FaultRule& rule : c.faults) failing.add_fault(rule);
    const auto outcome = c.run(failing, *this);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().step, c.step);
    EXPECT_EQ(outcome.error().path, c.path(*this));
    // The create row meets the real system's refusal of an existing name, error 17. The other rows
    // get the injected input/output error.
    EXPECT_EQ(outcome.error().error.message, c.step == PublishStep::create ? "File exists (os error 17)" : kEio);
    EXPECT_EQ(outcome.error().restore_error.has_value(), c.restore_failed);
    EXPECT_EQ(content(target), c.target_after);
    EXPECT_EQ(content(backup), c.backup_after);
    EXPECT_EQ(content(temporary), c.temporary_after);
    // After a failed write or flush the file is open and must be closed exactly once, though the
    // step reported stays the one that failed first.
    if (c.step == PublishStep::write || c.step == PublishStep::sync) {
      EXPECT_EQ(failing.paths_of(FsOperation::close).size(), 1u) << "a failed file is still closed";
    }
    // These steps end the operation before its flush, even where the old file was put back. The
    // folder swap below differs: it flushes after putting the old folder back.
    if (c.step == PublishStep::publish || c.step == PublishStep::stage || c.step == PublishStep::replace ||
        c.step == PublishStep::remove) {
      EXPECT_TRUE(failing.paths_of(FsOperation::sync_directory).empty()) << "no flush after a failed rename";
    }
  }
}

TEST_F(Publication, AStagedFolderThatCannotTakeTheNameGetsTheOldOneBackDurably) {
  fs::create_directory(dir / "staging");
  fs::create_directory(dir / "folder");
  write_file(dir / "folder" / "f", "old");
  // Rename 1 moves the present folder to the backup name, and rename 2, which fails here, would
  // bring the staged one in. The third, which restores the old folder, is left to succeed.
  faults.fail_at(FsOperation::rename, 2);
  const auto outcome = publish_staged_folder(faults, dir / "staging", dir / "folder", dir / "folder.bak");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().step, PublishStep::replace);
  EXPECT_FALSE(outcome.error().restore_error);
  EXPECT_EQ(content(dir / "folder" / "f"), "old");
  EXPECT_TRUE(fs::is_directory(dir / "staging"));  // the caller decides what becomes of it
  // The one flush makes the put-back durable; without it a power cut could bring back the state
  // between the renames.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), std::vector<Path>{dir});
}

// ---- Stopped at every call, and cut off from power there --------------------------------

// What one sweep writes, over a model folder "/d" holding "t" (old) and, for the folders,
// "/d/folder/f" (old), all of it durable before the sweep starts.
struct Sweep {
  const char* name;
  std::function<platform::Publication(FileSystem&)> run;
  // True when the state the sweep left is one a reader or a recovery accepts; `done` says the
  // operation answered success, after which only the new state is acceptable.
  std::function<bool(CrashModelFileSystem&, bool done)> acceptable;
};

// Reads the model directly and not through the stopping wrapper, so the check works after a stop
// and adds no call to the count. A read that fails gives std::nullopt, which equals neither "old"
// nor "new".
std::optional<std::string> model_content(CrashModelFileSystem& model, const Path& path) {
  auto bytes = model.read_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool holds_old_or_new(CrashModelFileSystem& model, const Path& path, bool done) {
  const auto bytes = model_content(model, path);
  // A missing, empty or partly written file is refused even before success, because none of them
  // equals one of the two complete contents.
  return done ? bytes == "new" : (bytes == "old" || bytes == "new");
}

// A backup swap may be cut between its renames; the recovery then finds the old content under
// the backup name.
bool swapped_or_recoverable(CrashModelFileSystem& model, const Path& path, const Path& backup, bool done) {
  if (holds_old_or_new(model, path, done)) return true;
  // The backup counts only while the operation has not answered success and the name itself is
  // absent. A file with damaged content under the name is not excused by a good backup.
  return !done && !model.lstat(path) && model_content(model, backup) == "old";
}

// Both flushes are needed: fsync keeps the bytes and sync_directory keeps the entry. Otherwise the
// power cut could take away the starting state, and the sweep would blame the operation for it.
void put_durably(CrashModelFileSystem& model, const Path& path, std::string_view bytes) {
  auto file = model.create_exclusive(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(model.write(*file, bytes));
  ASSERT_TRUE(model.fsync(*file));
  ASSERT_TRUE(model.close(*file));
  ASSERT_TRUE(model.sync_directory(path.parent_path()));
}

const std::vector<Sweep>& sweeps() {
  // The tests pick a row by its index and take their number and names from this table, so a new
  // row becomes a new test without further changes.
  static const std::vector<Sweep> rows{
      {"a file published by one replacing rename",
       [](FileSystem& fs) -> platform::Publication {
         // The bytes are flushed before the rename. If the rename came first, a power cut could
         // keep the new name without its content, which the check below refuses. A failure here
         // ends the run with the same result type as the publication.
         if (auto written = write_synced_file(fs, "/d/.t.tmp", "new"); !written) return written;
         return publish_replacing(fs, "/d/.t.tmp", "/d/t");
       },
       [](CrashModelFileSystem& model, bool done) { return holds_old_or_new(model, "/d/t", done); }},
      {"a file published by the backup swap",
       [](FileSystem& fs) -> platform::Publication {
         if (auto written = write_synced_file(fs, "/d/.t.tmp", "new"); !written) return written;
         const Path folders[] = {Path("/d")};
         return publish_file_by_backup_swap(fs, "/d/.t.tmp", "/d/t", Path("/d/.t.bak"), folders);
       },
       [](CrashModelFileSystem& model, bool done) {
         return swapped_or_recoverable(model, "/d/t", "/d/.t.bak", done);
       }},
      {"a new file by the swap onto a free name",
       [](FileSystem& fs) -> platform::Publication {
         if (auto written = write_synced_file(fs, "/d/.n.tmp", "new"); !written) return written;
         const Path folders[] = {Path("/d")};
         return publish_file_by_backup_swap(fs, "/d/.n.tmp", "/d/n", std::nullopt, folders);
       },
       [](CrashModelFileSystem& model, bool done) {
         // No old content exists for this name, so until success the only other accepted state is
         // that it is absent. The durable write in the next row works directly under the final
         // name, so there a partial file is accepted until success.
         return model_content(model, "/d/n") == "new" || (!done && !model.lstat("/d/n"));
       }},
      {"a new file written durably",
       [](FileSystem& fs) { return write_new_file_durably(fs, "/d/n", "new"); },
       [](CrashModelFileSystem& model, bool done) { return !done || model_content(model, "/d/n") == "new"; }},
      {"a staged folder by the backup swap",
       [](FileSystem& fs) -> platform::Publication {
         // The model's own error is wrapped in a PublishFailure so that the lambda returns the
         // common type; the empty last field says that no restore was tried.
         if (auto made = fs.mkdir("/d/.staging"); !made) {
           return std::unexpected(PublishFailure{PublishStep::create, "/d/.staging", made.error(), {}});
         }
         // A staged folder's entries are the caller's to make durable before it is published.
         if (auto written = write_new_file_durably(fs, "/d/.staging/f", "new"); !written) return written;
         return publish_staged_folder(fs, "/d/.staging", "/d/folder", Path("/d/.folder.bak"));
       },
       [](CrashModelFileSystem& model, bool done) {
         // The file inside the folder stands for the folder. When the folder has been moved aside,
         // "/d/folder/f" is absent and the old content is found at "/d/.folder.bak/f".
         return swapped_or_recoverable(model, "/d/folder/f", "/d/.folder.bak/f", done);
       }},
      {"files deleted durably",
       [](FileSystem& fs) {
         const Path files[] = {Path("/d/t")};
         return delete_files_durably(fs, "/d", files);
       },
       [](CrashModelFileSystem& model, bool done) {
         // Before success the file may also still be there, but only with its full old content.
         return !model.lstat("/d/t") || (!done && model_content(model, "/d/t") == "old");
       }},
  };
  return rows;
}

class StoppedPublication : public ::testing::TestWithParam<int> {};

TEST_P(StoppedPublication, EveryStopAndEveryPowerCutLeavesAnAcceptableState) {
  const Sweep& sweep = sweeps()[GetParam()];
  bool finished = false;
  // Each pass stops one call later, until a pass runs through undisturbed. The replacing rename
  // makes six calls: create, write, fsync, close, rename and folder flush. So passes 1 to 6 are
  // stopped, and pass 7 finishes and ends the loop. The limit of 64 keeps an operation that never
  // finishes from looping forever.
  for (int stop = 1; !finished && stop < 64; ++stop) {
    SCOPED_TRACE("stopped at call " + std::to_string(stop));
    // A new model for each pass, because the earlier pass has changed its files and cut its power.
    CrashModelFileSystem model;
    ASSERT_TRUE(model.mkdir("/d"));
    // Flushing a folder keeps the entries inside it, so "/d" needs a flush of "/", just as
    // "/d/folder" needs the flush of "/d" below.
    ASSERT_TRUE(model.sync_directory("/"));
    put_durably(model, "/d/t", "old");
    ASSERT_TRUE(model.mkdir("/d/folder"));
    ASSERT_TRUE(model.sync_directory("/d"));
    put_durably(model, "/d/folder/f", "old");

    // The wrapper is put on after the setup, so call 1 is the first call of the operation itself.
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, stop);
    const bool done = sweep.run(stopping).has_value();
    // A pass in which the stop was never reached is the complete run. It is checked like the
    // others, with success already answered, so its new state must survive the power cut too.
    finished = !stopping.stopped();
    if (finished) {
      EXPECT_TRUE(done) << "an undisturbed run succeeds";
    }
    EXPECT_TRUE(sweep.acceptable(model, done)) << "as the stopped process left it";
    // The order matters: the first check needs the state as the process left it, unflushed changes
    // included, and the cut alters the model for good. The same answer is used for both checks.
    model.power_cut();
    EXPECT_TRUE(sweep.acceptable(model, done)) << "after a power cut";
  }
  // Fails when the limit ended the loop, since the later calls would then be untested.
  EXPECT_TRUE(finished) << "the sweep never ran to its end";
}

// The range excludes its upper end, so its size gives exactly the valid indexes. The test names
// are made from the row names, which therefore have to stay distinct.
INSTANTIATE_TEST_SUITE_P(EveryOperation, StoppedPublication, ::testing::Range(0, static_cast<int>(sweeps().size())),
                         [](const auto& row) { return testing::test_name_of(sweeps()[row.param].name); });

}  // namespace
}  // namespace kestrum::platform
