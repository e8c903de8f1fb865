// Start-up recovery from Batches folders laid out on disk: the marker against its ledger,
// ledgers without a marker (none, one, two), legacy sessions, links, a missing root, the
// initialization claim (live, abandoned, replaced), projections rebuilt from every ledger, and
// a Batches folder that another process holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <functional>
#include <span>

#include "application/batches/batch_csv.hpp"
#include "batch_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using model::BatchSessionStatus;

// Helpers that lay out the states a stopped process can leave. Ledgers go through the
// application's own writer, while markers and lone sessions are written as plain files, so a test
// can make them disagree with the ledger.
class BatchRecovery : public BatchFixture {
 public:
  // A Batch folder as a start and its recordings leave it; `status` completed ends it.
  model::BatchLedger put_ledger(const std::string& batch_id, int runs, BatchSessionStatus status) {
    model::BatchLedger ledger = ledger_of(batch_id, runs);
    // Any other status leaves the session as ledger_of made it. Completion changes the session
    // alone; the runs stay the same.
    if (status == BatchSessionStatus::Completed) {
      ledger.session.status = status;
      ledger.session.finished_at_ms = kStartedAtMs + 50;
    }
    // No marker is written here. Tests add one with put_marker, or leave it out to stand for a
    // start that stopped before that step.
    EXPECT_TRUE(write_batch_ledger_and_session_files(ports(), ledger));
    return ledger;
  }
  void put_marker(const model::BatchSessionInfo& session) {
    // Written without the ports, so it neither shows in the fault log nor trips an armed fault,
    // and it takes any session, even one that contradicts the ledger.
    write_file(root / "active_batch.json", records::batch_file_text(session, "active_batch").value());
  }
  void put_session(const model::BatchSessionInfo& session) {
    // Creates the folder with a session file and no ledger. For a legacy session that is a
    // complete Batch; for one of the current schema it is a Batch that lost its ledger.
    fs::create_directories(session.output_folder);
    write_file(fs::path(session.output_folder) / "batch_session.json",
               records::batch_file_text(session, "batch_session").value());
  }
  model::BatchSessionInfo legacy(const std::string& batch_id, BatchSessionStatus status) {
    model::BatchSessionInfo s = session_of(batch_id);
    // Schema version 1 is what sets a legacy session apart here: recovery reports it by itself and
    // does not ask for a ledger.
    s.schema_version = 1;
    s.status = status;
    return s;
  }
  fs::path marker() const { return root / "active_batch.json"; }
};

// An empty `active`, `legacy` or `error` is a demand that there be none. An empty `marker` means
// that the marker is not checked.
struct Outcome {
  std::optional<std::string> active;   // the active Batch's id
  std::optional<std::string> legacy;   // the legacy Batch's id
  std::optional<std::string> error;    // the stored error's code
  std::optional<bool> marker;          // whether "active_batch.json" is there afterwards
};

void expect_outcome(const BatchWorkspace& w, const Outcome& expected, const fs::path& marker) {
  // Both sides are optionals, so a Batch that is missing, unexpected or has the wrong id fails in
  // the same comparison, without reading through an empty value.
  EXPECT_EQ(w.active_batch ? std::optional(w.active_batch->session.batch_id) : std::nullopt, expected.active);
  EXPECT_EQ(w.recovered_legacy_session ? std::optional(w.recovered_legacy_session->batch_id) : std::nullopt,
            expected.legacy);
  EXPECT_EQ(w.unresolved_error ? std::optional(w.unresolved_error->code) : std::nullopt, expected.error)
      << (w.unresolved_error ? w.unresolved_error->message : "");
  // Holds for all outcomes checked here: recovery leaves no completion waiting.
  EXPECT_FALSE(w.pending_completion);
  if (expected.marker) {
    std::error_code ignored;
    // Looks at the entry itself, so a marker that is a link counts as present whatever it points
    // to.
    EXPECT_EQ(fs::exists(fs::symlink_status(marker, ignored)), *expected.marker);
  }
}

struct RecoveryCase {
  const char* name;
  // Takes the fixture as an argument, because the lambdas in the tables capture nothing of the
  // running test.
  std::function<void(BatchRecovery&)> arrange;
  Outcome outcome;
};

// Lays each case out in an emptied root and recovers it, with the Batches read in order and
// again on threads of their own: the outcome is the same.
void check_cases(BatchRecovery& t, std::span<const RecoveryCase> cases) {
  for (const RecoveryCase& c : cases) {
   for (const bool on_threads : {false, true}) {
    SCOPED_TRACE(std::string(c.name) + (on_threads ? ", read on threads" : ""));
    // Each pass lays its files out anew, since the recovery before it may have rewritten or
    // removed some. Without this the threaded pass would start from the first pass's result.
    fs::remove_all(t.root);
    // Lies outside the root, so emptying the root does not remove it. A leftover here would make
    // the rename in the linked-folder case fail on its second pass.
    fs::remove_all(t.temp.path() / "moved");
    fs::create_directories(t.root);
    c.arrange(t);
    const BatchWorkspace w = on_threads ? t.recover_on_threads() : t.recover();
    expect_outcome(w, c.outcome, t.marker());
    if (w.active_batch) {
      EXPECT_EQ(t.session_file(t.marker()), w.active_batch->session);  // rewritten from the ledger
      // Compares addresses: the last Batch is the active session inside the workspace, not a copy.
      // `last_batch` therefore stays empty as long as a Batch is active.
      EXPECT_EQ(last_batch_of(w), &w.active_batch->session);
      EXPECT_FALSE(w.last_batch);
    }
   }
  }
}

// With a marker present, the ledger of the Batch it names decides. The table covers agreement, the
// two stops that leave the marker behind its ledger, and markers that cannot be used; the latter
// stay on disk along with the error.
TEST_F(BatchRecovery, TheMarkerIsJudgedByItsLedger) {
  using Case = RecoveryCase;
  using S = BatchSessionStatus;
  const Case cases[] = {
      {"active marker, active ledger (a recording stopped before the marker)",
       [](BatchRecovery& t) {
         // The marker is taken from the ledger with no runs, and the next line replaces that
         // ledger with one of two runs. Recovery has to adopt the two runs and bring the marker up
         // to them, which check_cases verifies.
         t.put_marker(t.put_ledger("B1", 0, S::Active).session);
         t.put_ledger("B1", 2, S::Active);
       },
       {"B1", {}, {}, true}},
      {"active marker, completed ledger (an end stopped before the marker went)",
       [](BatchRecovery& t) {
         // The order matters: the marker keeps the active session while the ledger on disk becomes
         // completed. The ledger wins, so no Batch is active and the marker goes.
         t.put_marker(t.put_ledger("B1", 1, S::Active).session);
         t.put_ledger("B1", 1, S::Completed);
       },
       {{}, {}, {}, false}},
      {"completed marker, completed ledger",
       [](BatchRecovery& t) { t.put_marker(t.put_ledger("B1", 1, S::Completed).session); }, {{}, {}, {}, false}},
      {"completed marker, active ledger",
       [](BatchRecovery& t) {
         auto session = t.put_ledger("B1", 1, S::Active).session;
         // Changes a copy, so the ledger on disk is still active. This is the reverse of an
         // interrupted end, which completes the ledger first, and recovery reports it instead of
         // choosing a side.
         session.status = S::Completed;
         t.put_marker(session);
       },
       {{}, {}, "active_batch_state_mismatch", true}},
      {"marker without ledger",
       [](BatchRecovery& t) {
         auto session = t.session_of("B1");
         // The session file is present and active, yet it does not stand in for the ledger: a
         // session of the current schema needs one.
         t.put_session(session);
         t.put_marker(session);
       },
       {{}, {}, "active_batch_ledger_missing", true}},
      {"marker naming a folder outside the root",
       [](BatchRecovery& t) {
         auto session = t.session_of("B1");
         // The id is valid and only the folder is wrong, so the error comes from the location and
         // not from the Batch's name.
         session.output_folder = (t.temp.path() / "elsewhere" / "B1").string();
         t.put_marker(session);
       },
       {{}, {}, "batch_location_invalid", true}},
      {"marker that is no JSON", [](BatchRecovery& t) { write_file(t.marker(), "{"); },
       {{}, {}, "batch_json_invalid", true}},
      {"marker that is a folder", [](BatchRecovery& t) { fs::create_directories(t.marker()); },
       {{}, {}, "active_batch_marker_invalid", true}},
      {"marker that is a link",
       [](BatchRecovery& t) {
         auto ledger = t.put_ledger("B1", 0, S::Active);
         // The link points to a readable session of an active Batch, so what is refused is the
         // link itself and not its content. The ledger beside it is not adopted either.
         fs::create_symlink(fs::path(ledger.session.output_folder) / "batch_session.json", t.marker());
       },
       {{}, {}, "active_batch_marker_invalid", true}},
      {"active legacy marker",
       [](BatchRecovery& t) {
         // Session and marker agree and no ledger exists. The Batch is reported as legacy, not as
         // active, and its marker stays.
         t.put_session(t.legacy("Old", S::Active));
         t.put_marker(t.legacy("Old", S::Active));
       },
       {{}, "Old", {}, true}},
      {"completed legacy marker (a legacy end stopped before the marker went)",
       [](BatchRecovery& t) {
         t.put_session(t.legacy("Old", S::Active));
         // The session file still says active while the marker says completed. The outcome is
         // idle, so for a legacy Batch the marker's word counts here.
         t.put_marker(t.legacy("Old", S::Completed));
       },
       {{}, {}, {}, false}},
  };
  check_cases(*this, cases);
}

// With no marker, recovery looks for active Batches among the folders. One active ledger is
// adopted and gets a marker; two candidates are an error, and no marker is written that would pick
// one of them.
TEST_F(BatchRecovery, WithoutAMarkerTheActiveLedgersOfTheRootAreTheCandidates) {
  using Case = RecoveryCase;
  using S = BatchSessionStatus;
  const Case cases[] = {
      {"nothing", [](BatchRecovery&) {}, {{}, {}, {}, false}},
      {"completed Batches only",
       [](BatchRecovery& t) {
         t.put_ledger("B1", 1, S::Completed);
         t.put_ledger("B2", 0, S::Completed);
       },
       {{}, {}, {}, false}},
      {"one active ledger (a start stopped before its marker)",
       [](BatchRecovery& t) {
         t.put_ledger("B1", 1, S::Completed);
         // The completed B1 beside it is no candidate, so B2 is the single active ledger and is
         // adopted.
         t.put_ledger("B2", 0, S::Active);
       },
       {"B2", {}, {}, true}},
      {"two active ledgers",
       [](BatchRecovery& t) {
         t.put_ledger("B1", 0, S::Active);
         t.put_ledger("B2", 0, S::Active);
       },
       {{}, {}, "multiple_active_batches_recovered", false}},
      {"an active ledger and an active legacy session",
       [](BatchRecovery& t) {
         t.put_ledger("B1", 0, S::Active);
         // A legacy session counts as a candidate next to the ledger. Alone, as in the next case,
         // it would be reported as the legacy Batch.
         t.put_session(t.legacy("Old", S::Active));
       },
       {{}, {}, "multiple_active_batches_recovered", false}},
      {"one active legacy session", [](BatchRecovery& t) { t.put_session(t.legacy("Old", S::Active)); },
       {{}, "Old", {}, false}},
      {"an active session without ledger",
       [](BatchRecovery& t) { t.put_session(t.session_of("B1")); },
       {{}, {}, "active_batch_ledger_missing", false}},
      {"a folder without ledger or readable session",
       [](BatchRecovery& t) { fs::create_directories(t.folder_of("Leftover")); },
       {{}, {}, {}, false}},
      {"a linked folder holding an active ledger",
       [](BatchRecovery& t) {
         auto ledger = t.put_ledger("B1", 0, S::Active);
         // The folder is moved out of the root and a link put in its place, so the ledger is still
         // reachable under the old path. Recovery does not follow the link; if it did, B1 would
         // become active here.
         fs::rename(ledger.session.output_folder, t.temp.path() / "moved");
         fs::create_directory_symlink(t.temp.path() / "moved", ledger.session.output_folder);
       },
       {{}, {}, {}, false}},
  };
  check_cases(*this, cases);
}

// B1 was completed, but once its ledger is unreadable nothing in it can tell whether the Batch is
// active, so recovery does not declare the workspace idle.
TEST_F(BatchRecovery, ALedgerThatCannotBeReadBlocksTheStartUpWhateverItsBatch) {
  put_ledger("B1", 1, BatchSessionStatus::Completed);
  // Cut-off JSON. The same text is expected back at the end, because rewriting the file would
  // destroy what is left of the record.
  write_file(folder_of("B1") / "batch_ledger.json", "[1");
  const BatchWorkspace w = recover();
  ASSERT_TRUE(w.unresolved_error);
  EXPECT_EQ(w.unresolved_error->code, "batch_json_invalid");
  EXPECT_EQ(read_file(folder_of("B1") / "batch_ledger.json"), "[1");  // never rewritten
}

// The Batches are read ahead all at once, but repaired in listing order as if each were read
// in its turn: a ledger that cannot be read stops the repair there, the folders listed before
// it repaired and those after it untouched.
TEST_F(BatchRecovery, ALedgerThatCannotBeReadStopsTheRepairAtItsTurnInListingOrder) {
  for (const bool on_threads : {false, true}) {
    SCOPED_TRACE(on_threads ? "read on threads" : "read in order");
    fs::remove_all(root);
    fs::create_directories(root);
    const std::vector<std::string> ids = {"B1", "B2", "B3", "B4", "B5"};
    for (const std::string& id : ids) {
      put_ledger(id, 1, BatchSessionStatus::Completed);
      // A text that no rebuilt summary equals, so each folder shows afterwards whether the repair
      // reached it.
      write_file(folder_of(id) / "batch_summary.csv", "stale");
    }
    // The order is taken from the listing and not assumed from the ids, since a file system need
    // not list folders by name. The third entry is the broken one, whichever Batch that is.
    auto listed = platform::posix_file_system().list_directory(root);
    ASSERT_TRUE(listed);
    const std::string broken = (*listed)[2].name;
    // Only an existing file's content changes, so the order read above still holds for the
    // recovery.
    write_file(root / broken / "batch_ledger.json", "[1");

    const BatchWorkspace w = on_threads ? recover_on_threads() : recover();
    ASSERT_TRUE(w.unresolved_error);
    EXPECT_EQ(w.unresolved_error->code, "batch_json_invalid");
    EXPECT_NE(w.unresolved_error->message.find(broken), std::string::npos) << w.unresolved_error->message;
    for (std::size_t i = 0; i < listed->size(); ++i) {
      const fs::path summary = root / (*listed)[i].name / "batch_summary.csv";
      // Entries 0 and 1 come before the broken one and are repaired. Entry 2, the broken one, and
      // entries 3 and 4 keep their stale summary, also when threads had already read the later
      // ledgers.
      if (i < 2) {
        EXPECT_NE(read_file(summary), "stale") << (*listed)[i].name;
      } else {
        EXPECT_EQ(read_file(summary), "stale") << (*listed)[i].name;
      }
    }
  }
}

TEST_F(BatchRecovery, EveryLedgersProjectionsAndAnInterruptedLedgerCommitAreFinished) {
  const model::BatchLedger completed = put_ledger("B1", 2, BatchSessionStatus::Completed);
  // B1 is completed and not named by the marker, yet its missing and stale projections must be
  // restored too: repair is not limited to the active Batch.
  fs::remove(folder_of("B1") / "batch_runs.csv");
  write_file(folder_of("B1") / "batch_session.json", "stale");
  // A commit that stopped with the new ledger in its recovery backup only.
  const model::BatchLedger active = put_ledger("B2", 0, BatchSessionStatus::Active);
  // Same Batch with one run more than the ledger on disk. Recovery must take this one from the
  // backup, or the recorded run would be lost.
  model::BatchLedger grown = ledger_of("B2", 1);
  write_file(folder_of("B2") / ".batch_ledger.batch_ledger.json.commit.bak",
             records::batch_file_text(grown, "batch_ledger").value());
  // Still the session without runs, so after recovery the marker must have followed the ledger
  // restored from the backup.
  put_marker(active.session);

  const BatchWorkspace w = recover();
  ASSERT_FALSE(w.unresolved_error) << w.unresolved_error->message;
  // The file starts with the UTF-8 byte order mark, which the CSV builder leaves out, so the
  // expected text puts it in front.
  EXPECT_EQ(read_file(folder_of("B1") / "batch_runs.csv"), "\xEF\xBB\xBF" + build_batch_runs_csv(completed));
  EXPECT_EQ(session_file(folder_of("B1") / "batch_session.json"), completed.session);
  ASSERT_TRUE(w.active_batch);
  EXPECT_EQ(*w.active_batch, grown);
  EXPECT_EQ(session_file(marker()), grown.session);
}

TEST_F(BatchRecovery, TheLastBatchIsTheActiveOneElseTheNewestOnDiskEvenWhenRecoveryFails) {
  // Built by hand because put_ledger gives all Batches the same start time. B1 starts at +0, B3 at
  // +2 and B2 at +5; B2 is the newest and the only completed one.
  model::BatchLedger older = ledger_of("B1");
  older.session.started_at_ms = kStartedAtMs;
  ASSERT_TRUE(write_batch_ledger_and_session_files(ports(), older));
  model::BatchLedger newer = ledger_of("B2");
  newer.session.started_at_ms = kStartedAtMs + 5;
  newer.session.status = BatchSessionStatus::Completed;
  ASSERT_TRUE(write_batch_ledger_and_session_files(ports(), newer));
  model::BatchLedger third = ledger_of("B3");
  third.session.started_at_ms = kStartedAtMs + 2;
  ASSERT_TRUE(write_batch_ledger_and_session_files(ports(), third));

  {
    // Kept in a block of its own so that this workspace, and the folder lock it holds, is gone
    // before the next recovery; otherwise that one would find the folder busy.
    const BatchWorkspace blocked = recover();  // B1 and B3 are both active
    ASSERT_TRUE(blocked.unresolved_error && blocked.last_batch);
    EXPECT_EQ(blocked.unresolved_error->code, "multiple_active_batches_recovered");
    EXPECT_EQ(blocked.last_batch->batch_id, "B2");
  }
  // Leaves B1 as the single active ledger. It is now the last Batch although B2 started later,
  // since an active Batch goes before a newer completed one.
  fs::remove_all(folder_of("B3"));
  const BatchWorkspace adopted = recover();
  ASSERT_TRUE(last_batch_of(adopted));
  EXPECT_EQ(last_batch_of(adopted)->batch_id, "B1");
}

TEST_F(BatchRecovery, AMissingRootIsAnIdleWorkspace) {
  fs::remove_all(root);
  const BatchWorkspace w = recover();
  // The empty outcome expects no Batch and no error. Recovery must also not create the root, which
  // the last check of this test confirms.
  expect_outcome(w, {}, marker());
  EXPECT_FALSE(w.last_batch);
  EXPECT_FALSE(exists(root));
}

TEST_F(BatchRecovery, AFailedRecentScanBlocksAnOtherwiseRecoveredWorkspace) {
  put_ledger("B1", 0, BatchSessionStatus::Active);
  // No ledger and no readable session: the phases pass it over, the scan cannot.
  fs::create_directories(folder_of("B2"));
  // An unreadable session differs from a missing one: a folder without any session file passes
  // without an error, as the "Leftover" case shows.
  write_file(folder_of("B2") / "batch_session.json", "{");
  const BatchWorkspace w = recover();
  ASSERT_TRUE(w.unresolved_error);
  EXPECT_EQ(w.unresolved_error->code, "batch_json_invalid");
  // The error does not throw away what was found: B1 is still there and is still the last Batch,
  // while the error blocks the workspace.
  ASSERT_TRUE(w.active_batch);  // found all the same
  EXPECT_EQ(last_batch_of(w), &w.active_batch->session);
}

// ---- The initialization claim at start-up ----------------------------------------------------

// Replaces the claim file by another one right after the recovery has locked the one it opened,
// as a start of another process does that removed an abandoned claim and made its own.
class ReplacingLockFileSystem final : public platform::FileSystem {
 public:
  ReplacingLockFileSystem(platform::FileSystem& inner, fs::path lock) : inner_(inner), lock_(std::move(lock)) {}
  // The first lock taken is the Batches folder's own; the second the claim's.
  std::expected<void, platform::IoError> flock(platform::FileHandle f) override {
    auto locked = inner_.flock(f);
    // Failed attempts are not counted, and the swap happens once, at the second success. Later
    // locks pass straight through.
    if (locked && ++locks_ == 2) {
      write_file(lock_.string() + ".new", "");
      // The rename puts a different file at the path while the caller's handle keeps the lock on
      // the old one. Writing to the file in place would keep its identity, and there would be no
      // replacement to notice.
      fs::rename(lock_.string() + ".new", lock_);
    }
    return locked;
  }
  // From here on the calls are forwarded unchanged, so that the swap is the one difference from
  // the real file system.
  std::expected<platform::FileHandle, platform::IoError> open(const platform::Path& p) override { return inner_.open(p); }
  std::expected<platform::FileHandle, platform::IoError> open_no_follow(const platform::Path& p) override {
    return inner_.open_no_follow(p);
  }
  std::expected<platform::FileHandle, platform::IoError> create_exclusive(const platform::Path& p, std::uint32_t m) override {
    return inner_.create_exclusive(p, m);
  }
  std::expected<void, platform::IoError> write(platform::FileHandle f, std::string_view b) override { return inner_.write(f, b); }
  std::expected<std::string, platform::IoError> read_file(const platform::Path& p) override { return inner_.read_file(p); }
  std::expected<platform::NoFollowRead, platform::IoError> read_file_no_follow(const platform::Path& p) override {
    return inner_.read_file_no_follow(p);
  }
  std::expected<void, platform::IoError> fsync(platform::FileHandle f) override { return inner_.fsync(f); }
  std::expected<void, platform::IoError> close(platform::FileHandle f) override { return inner_.close(f); }
  std::expected<void, platform::IoError> rename(const platform::Path& a, const platform::Path& b) override {
    return inner_.rename(a, b);
  }
  std::expected<void, platform::IoError> unlink(const platform::Path& p) override { return inner_.unlink(p); }
  std::expected<void, platform::IoError> mkdir(const platform::Path& p) override { return inner_.mkdir(p); }
  std::expected<void, platform::IoError> rmdir(const platform::Path& p) override { return inner_.rmdir(p); }
  std::expected<void, platform::IoError> sync_directory(const platform::Path& p) override { return inner_.sync_directory(p); }
  std::expected<std::vector<platform::DirectoryEntry>, platform::IoError> list_directory(const platform::Path& p) override {
    return inner_.list_directory(p);
  }
  std::expected<platform::FileStatus, platform::IoError> stat(const platform::Path& p) override { return inner_.stat(p); }
  std::expected<platform::FileStatus, platform::IoError> lstat(const platform::Path& p) override { return inner_.lstat(p); }
  std::expected<platform::Path, platform::IoError> canonical(const platform::Path& p) override { return inner_.canonical(p); }
  std::expected<std::int64_t, platform::IoError> modification_time(const platform::Path& p) override {
    return inner_.modification_time(p);
  }
  std::expected<std::size_t, platform::IoError> read(platform::FileHandle f, std::span<char> b) override {
    return inner_.read(f, b);
  }
  std::expected<platform::FileHandle, platform::IoError> create_unnamed(const platform::Path& p, std::uint32_t m) override {
    return inner_.create_unnamed(p, m);
  }
  std::expected<void, platform::IoError> link(platform::FileHandle f, const platform::Path& p) override {
    return inner_.link(f, p);
  }
  std::expected<platform::FileStatus, platform::IoError> fstat(platform::FileHandle f) override { return inner_.fstat(f); }

 private:
  // Held by reference, so the wrapped file system must outlive this object.
  platform::FileSystem& inner_;
  fs::path lock_;
  int locks_ = 0;
};

TEST_F(BatchRecovery, AnAbandonedClaimIsClearedButALiveOrReplacedOneIsAnotherProcesssStart) {
  const fs::path lock = root / "batch_initializing.lock";
  // The live and the replaced claim must give this same message, since to the recovering process
  // both mean that another start is under way.
  const std::string held = "Unable to clear abandoned Batch initialization '" + lock.string() +
                           "': held by another running process";

  // A claim file that nobody has locked counts as abandoned. It is removed and is no error.
  write_file(lock, "");
  EXPECT_FALSE(recover().unresolved_error);
  EXPECT_FALSE(exists(lock));

  {
    // The claim stays in scope during the recovery, which keeps it live. The file must still be
    // there afterwards, as it belongs to its holder.
    auto claim = claim_batch_initialization(ports(), root);
    ASSERT_TRUE(claim);
    const BatchWorkspace live = recover();
    ASSERT_TRUE(live.unresolved_error);
    EXPECT_EQ(*live.unresolved_error, CommandError::make_recoverable("batch_initialization_recovery_failed", held));
    EXPECT_TRUE(exists(lock));
  }

  write_file(lock, "");
  // Wraps `posix` directly and counts locks from zero, so it serves one recovery.
  ReplacingLockFileSystem replacing(posix, lock);
  const BatchWorkspace replaced = recover_batch_initialization({replacing, uuids}, root);
  ASSERT_TRUE(replaced.unresolved_error);
  EXPECT_EQ(replaced.unresolved_error->message, held);
  // The file now at the path is the other process's claim, and the lock held on the old file gives
  // no right to remove it.
  EXPECT_TRUE(exists(lock));
}

// ---- What a start-up writes -------------------------------------------------------------------

// Every entry under a folder: its bytes (files), last write time and inode, as lstat tells them.
struct EntryState {
  std::string bytes;
  std::int64_t modified_ns = 0;
  // Tells a replaced file from an untouched one even when the bytes are equal, since a commit by
  // rename leaves a different inode at the path.
  std::uint64_t inode = 0;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};
std::map<std::string, EntryState> tree_state(const fs::path& folder) {
  std::map<std::string, EntryState> state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename() == kBatchesFolderLockFileName) continue;  // opened, never written
    struct stat st {};
    // Reads the entry itself, so a link would be recorded with its own time and inode and not
    // those of its target.
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    EntryState e;
    if (entry.is_regular_file()) e.bytes = read_file(entry.path()).value();
    // Seconds and nanoseconds joined in one number: 2 s and 5 ns become 2000000005. Present-day
    // times are near 1.8e18 and fit the signed 64 bits.
    e.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    e.inode = st.st_ino;
    state[entry.path().lexically_relative(folder).string()] = std::move(e);
  }
  // The iteration above does not yield the folder itself. Its time is added under ".", because it
  // changes when an entry is created, removed or renamed in it, even if the entry is gone again by
  // the end.
  struct stat st {};
  EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
  state["."] = {{}, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_ino};
  return state;
}

// The calls that only a commit makes (a recovery's probe of a missing legacy backup, or an
// attempt to create the lock file that is already there, changes nothing, and the times of
// the folders tell the rest).
bool writes(platform::FsOperation operation) {
  using platform::FsOperation;
  return operation == FsOperation::write || operation == FsOperation::rename || operation == FsOperation::link ||
         operation == FsOperation::mkdir || operation == FsOperation::fsync || operation == FsOperation::sync_directory;
}

// The first recovery may write; the second must not. Three views are combined: the port's log for
// calls, the tree's state for their effects, and the count of openings for repeated reads.
TEST_F(BatchRecovery, AStartWithNothingToRepairWritesNoFileAndLeavesEveryFilesBytesTimesAndInode) {
  struct Case {
    const char* name;
    bool marker;  // without one, the first start finds the active ledger and writes the marker
  };
  for (const Case& c : {Case{"the marker names the active Batch", true}, Case{"the first start writes the marker", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    put_ledger("B1", 3, BatchSessionStatus::Completed);
    const model::BatchLedger active = put_ledger("B2", 4, BatchSessionStatus::Active);
    if (c.marker) put_marker(active.session);
    // A completed legacy Batch, which has a session but no ledger, must be left as it is too.
    model::BatchSessionInfo old = legacy("B3", BatchSessionStatus::Completed);
    put_session(old);
    { const BatchWorkspace first = recover(); }
    // Taken after the first recovery, whose workspace has already ended and released the folder,
    // so that its repairs belong to the starting state.
    const auto before = tree_state(root);

    // Drops the calls of the setup and the first recovery, so the checks below see the second one
    // alone.
    faults.clear_log();
    const BatchWorkspace w = recover();
    expect_outcome(w, {"B2", {}, {}, true}, marker());
    ASSERT_TRUE(w.active_batch);
    EXPECT_EQ(*w.active_batch, active);
    for (const auto& call : faults.log()) {
      EXPECT_FALSE(writes(call.operation)) << platform::fs_operation_name(call.operation) << " " << call.path;
    }
    // Each ledger is read once: one opening of each, whatever phase asks for it.
    for (const char* batch : {"B1", "B2"}) {
      // The ledgers are wanted by several steps of the recovery; a count of 2 here would mean that
      // one of them read the file again instead of using the ledger already read.
      const auto opened = faults.paths_of(platform::FsOperation::open_no_follow);
      EXPECT_EQ(std::count(opened.begin(), opened.end(), folder_of(batch) / "batch_ledger.json"), 1) << batch;
    }
    EXPECT_EQ(tree_state(root), before);
  }
}

// Recovery first finishes an interrupted commit and then compares with the bytes built from the
// ledger. The other order would fail on a backup with older bytes: a correct file would be
// overwritten from it after the comparison.
TEST_F(BatchRecovery, AProjectionIsWrittenOnlyWhereItsBytesDifferAfterItsInterruptedCommitIsFinished) {
  struct Case {
    const char* name;
    std::function<void(BatchRecovery&)> arrange;  // on a completed B1 and an active B2 with its marker
    std::optional<std::string> error;              // the stored error's code
  };
  auto session_text = [](const model::BatchLedger& l) { return records::batch_file_text(l.session, "batch_session").value(); };
  // The backups are named with a dot, the document's kind, the target's file name and
  // ".commit.bak". They hold the right bytes in the first case and older ones in the second, and
  // both must end with the right projection.
  const Case cases[] = {
      {"an interrupted commit left the new bytes in its backup",
       [&](BatchRecovery& t) {
         model::BatchLedger l = t.ledger_on_disk("B1");
         write_file(t.folder_of("B1") / "batch_session.json", "old");
         // The backup already has the right content while the file has the old one, so finishing
         // the commit is enough to repair it.
         write_file(t.folder_of("B1") / ".batch_session.batch_session.json.commit.bak", session_text(l));
       },
       {}},
      {"an interrupted commit left older bytes in its backup",
       [](BatchRecovery& t) { write_file(t.folder_of("B2") / ".batch_runs_csv.batch_runs.csv.commit.bak", "\xEF\xBB\xBFold\n"); }, {}},
      {"a projection edited by hand",
       [](BatchRecovery& t) { write_file(t.folder_of("B1") / "batch_summary.csv", "edited"); }, {}},
      {"a projection removed", [](BatchRecovery& t) { fs::remove(t.folder_of("B2") / "batch_tool_results.csv"); }, {}},
      {"a stale marker",
       [](BatchRecovery& t) { t.put_marker(t.session_of("B2")); }, {}},
      {"a projection that is a folder",
       [](BatchRecovery& t) {
         // The file has to go before a folder can take its name. A folder cannot be replaced by a
         // file through a rename, so the repair stops with an error.
         fs::remove(t.folder_of("B1") / "batch_summary.json");
         fs::create_directories(t.folder_of("B1") / "batch_summary.json");
       },
       "batch_summary_commit_recovery_pending"},
      {"a projection's recovery backup that is a folder",
       [](BatchRecovery& t) { fs::create_directories(t.folder_of("B1") / ".batch_summary_csv.batch_summary.csv.commit.bak"); },
       "batch_summary_csv_recovery_invalid"},
      // Last: a rule that never fires stays for the cases after it.
      {"right projections in a folder that refuses every new file",
       [](BatchRecovery& t) { t.faults.fail_at(platform::FsOperation::create_exclusive, 1, EACCES, "/B1/"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    const model::BatchLedger completed = put_ledger("B1", 2, BatchSessionStatus::Completed);
    const model::BatchLedger active = put_ledger("B2", 3, BatchSessionStatus::Active);
    put_marker(active.session);
    // Runs after the whole layout is written. The last case depends on this: a fault armed earlier
    // would hit the files that put_ledger creates in B1. Armed here, it lets the recovery succeed
    // only if no new file is tried in that folder.
    c.arrange(*this);
    const BatchWorkspace w = recover();
    EXPECT_EQ(w.unresolved_error ? std::optional(w.unresolved_error->code) : std::nullopt, c.error)
        << (w.unresolved_error ? w.unresolved_error->message : "");
    // After an error the repair may have stopped halfway, so the files are not compared.
    if (c.error) continue;
    // Both Batches are checked in each case, which also shows that damage to one does not disturb
    // the other.
    for (const model::BatchLedger* l : {&completed, &active}) {
      const fs::path folder = folder_of(l->session.batch_id);
      EXPECT_EQ(read_file(folder / "batch_session.json"), session_text(*l));
      EXPECT_EQ(read_file(folder / "batch_summary.csv"), "\xEF\xBB\xBF" + build_batch_summary_csv(l->session));
      EXPECT_EQ(read_file(folder / "batch_runs.csv"), "\xEF\xBB\xBF" + build_batch_runs_csv(*l));
      EXPECT_EQ(read_file(folder / "batch_tool_results.csv"),
                "\xEF\xBB\xBF" + build_batch_tool_results_csv(*l).value());
      for (const auto& entry : fs::directory_iterator(folder)) {
        // A finished commit leaves no recovery backup behind; one that stayed could be taken for
        // an interrupted commit at the next start.
        EXPECT_NE(entry.path().extension(), ".bak") << entry.path();
      }
    }
    // Covers the stale marker as well: it was written from a session without runs and must now
    // equal the session of the ledger with three.
    EXPECT_EQ(read_file(marker()), records::batch_file_text(active.session, "active_batch").value());
  }
}

// ---- Another process's Batches folder --------------------------------------------------------

TEST_F(BatchRecovery, AFolderHeldByAnotherProcessIsLeftUntouchedAndEveryBatchOperationIsBusy) {
  const model::BatchLedger ledger = put_ledger("B1", 1, BatchSessionStatus::Active);
  put_marker(ledger.session);
  fs::remove(folder_of("B1") / "batch_runs.csv");
  // Stays alive to the end of the test and with it the folder lock. Two workspaces in one process
  // are enough to play two processes, because the lock keeps the second one out all the same.
  const BatchWorkspace owner = recover();
  ASSERT_TRUE(owner.active_batch);
  ASSERT_TRUE(owner.folder_lock.held());
  // The owner's recovery had put this file back. Removing it again gives the second recovery
  // something to repair, so its absence at the end proves that nothing was touched.
  fs::remove(folder_of("B1") / "batch_runs.csv");

  faults.clear_log();
  BatchWorkspace second = recover();
  const CommandError busy = CommandError::make_recoverable(
      "batch_workspace_busy", "Another KESTRUM Studio process is using this Batches folder.");
  EXPECT_FALSE(second.active_batch);
  EXPECT_EQ(second.unresolved_error, busy);
  // The stored error is returned by each of these calls, so a caller that goes on with the blocked
  // workspace cannot start, end or load a Batch, nor bind a run to one.
  EXPECT_EQ(check_batch_folder_owned(second).error(), busy);
  EXPECT_EQ(start_batch_session(second, "x", batch_recipe(), kStartedAtMs).error(), busy);
  EXPECT_EQ(end_active_batch(second, kStartedAtMs).error(), busy);
  EXPECT_EQ(load_batch_workspace(second).error(), busy);
  EXPECT_EQ(active_batch_id_for_workflow(second).error(), busy);
  EXPECT_FALSE(exists(folder_of("B1") / "batch_runs.csv"));
  for (const auto& call : faults.log()) {
    // Renames, removals and new folders are what must not occur. Opening files and trying the lock
    // are allowed, since that is how the second recovery learns that the folder is held.
    EXPECT_TRUE(call.operation != platform::FsOperation::rename && call.operation != platform::FsOperation::unlink &&
                call.operation != platform::FsOperation::mkdir)
        << platform::fs_operation_name(call.operation) << " " << call.path;
  }
}

}  // namespace
}  // namespace kestrum::application::testing
