// Publishing a report file: what a folder holds after a first publication and a replacement,
// the parents it creates and flushes, each failing step of the port with its code and message
// (no temporary file left), and what a power cut at every step leaves on the disk.
#include "application/reports/write_report_file_atomically.hpp"

#include <gtest/gtest.h>

#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::application {
namespace {

using platform::FsOperation;
using platform::Path;
using platform::testing::kEio;
using platform::testing::list_names;
using platform::testing::read_file;
using platform::testing::write_file;

// The kind goes into both the temporary file's name and the start of the error codes; temp() and
// the failure table below spell it out by hand.
constexpr std::string_view kKind = "inspection_csv";

// Members initialise in declaration order: folder is built from temp_dir, target from folder,
// faults from posix, and ports from faults and uuids, so reordering them would use a member before
// it exists.
class Publication : public ::testing::Test {
 protected:
  // The temporary file the n-th UUID of this test names.
  Path temp(std::uint64_t n) const {
    return folder / (".inspection_csv." + platform::uuid_simple_hex(platform::SequenceUuidSource::nth(n)) + ".tmp");
  }

  platform::testing::TempDir temp_dir;
  Path folder = temp_dir.path() / "Inspections" / "inspection-1-abcdef01";
  Path target = folder / "inspection_results.csv";
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::DurablePorts ports{faults, uuids};
};

TEST_F(Publication, AnEmptyBufferPublishesAnEmptyFile) {
  ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view(), kKind));
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"inspection_results.csv"});
}

TEST_F(Publication, AReplacementLeavesOnlyTheNewBytes) {
  // The old text is longer than the new one, so an overwrite in place without truncation would
  // show as "new,row\n".
  ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view("old,row\n"), kKind));
  ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view("new"), kKind));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"inspection_results.csv"});
}

TEST_F(Publication, CreatesAndFlushesMissingParentsThenFlushesTheFolderAfterTheRename) {
  ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view("x"), kKind));
  EXPECT_EQ(faults.paths_of(FsOperation::mkdir), (std::vector<Path>{folder.parent_path(), folder}));
  // A new directory entry is durable once the directory holding it is flushed: Inspections is
  // flushed for the folder inside it, then the temp root for Inspections. The third flush is on
  // the target's folder, for the entry the rename changed.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory),
            (std::vector<Path>{folder.parent_path(), temp_dir.path(), folder}));
  EXPECT_EQ(faults.paths_of(FsOperation::rename), std::vector<Path>{temp(1)});
}

// A link at the target's name is replaced, never written through.
TEST_F(Publication, ALinkAtTheTargetIsReplacedNotFollowed) {
  std::filesystem::create_directories(folder);
  const Path elsewhere = temp_dir.path() / "elsewhere.txt";
  write_file(elsewhere, "untouched");
  std::filesystem::create_symlink(elsewhere, target);
  ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view("report"), kKind));
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(read_file(target), "report");
  EXPECT_EQ(read_file(elsewhere), "untouched");
}

TEST_F(Publication, EveryFailingStepAnswersItsCodeAndLeavesNoTemporaryFile) {
  enum class Named { folder, temp, target };
  struct Row {
    const char* name;
    FsOperation operation;
    // Counted from 1 among calls of this one operation. Whether the folder exists shifts the
    // count: the flush after the rename is sync_directory call 3 when two parents had to be made,
    // and call 1 when an earlier target is there.
    int nth;
    bool earlier_target;
    std::string code;
    std::string action;  // empty: the replacement's own message
    Named path;
  };
  const Row rows[] = {
      {"making the folder", FsOperation::mkdir, 2, false, "inspection_csv_directory_failed", "create output directory",
       Named::folder},
      {"flushing a made folder", FsOperation::sync_directory, 1, false, "inspection_csv_directory_failed",
       "create output directory", Named::folder},
      {"flushing the folder holding the made ones", FsOperation::sync_directory, 2, false,
       "inspection_csv_directory_failed", "create output directory", Named::folder},
      {"creating the temporary file", FsOperation::create_exclusive, 1, false, "inspection_csv_write_failed",
       "create temporary file", Named::temp},
      {"writing it", FsOperation::write, 1, false, "inspection_csv_write_failed", "write temporary file", Named::temp},
      {"flushing it", FsOperation::fsync, 1, false, "inspection_csv_write_failed", "write temporary file", Named::temp},
      {"closing it", FsOperation::close, 1, false, "inspection_csv_write_failed", "write temporary file", Named::temp},
      {"the first publication", FsOperation::rename, 1, false, "inspection_csv_write_failed", "publish output",
       Named::target},
      {"the replacement", FsOperation::rename, 1, true, "inspection_csv_replace_failed", "", Named::target},
      {"flushing the folder after a first publication", FsOperation::sync_directory, 3, false,
       "inspection_csv_write_failed", "publish output", Named::target},
      {"flushing the folder after a replacement", FsOperation::sync_directory, 1, true, "inspection_csv_write_failed",
       "publish output", Named::target},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Missing parents are the starting point of the counts. With the folder left over from an
    // earlier row, the second mkdir would not happen and its fault would not fire.
    std::filesystem::remove_all(temp_dir.path() / "Inspections");
    if (row.earlier_target) {
      std::filesystem::create_directories(folder);
      write_file(target, "earlier");
    }
    platform::FaultInjectingFileSystem injected(posix);
    injected.fail_at(row.operation, row.nth);
    // A fresh source makes temp(1) the expected name in each row; a shared one would move on to
    // later UUIDs.
    platform::SequenceUuidSource fresh;
    const auto done = write_report_file_atomically({injected, fresh}, target, std::string_view("new bytes"), kKind);
    ASSERT_FALSE(done);
    const Path named = row.path == Named::folder ? folder : row.path == Named::temp ? temp(1) : target;
    const std::string message = row.action.empty()
                                    ? "Unable to replace '" + target.string() + "': " + kEio + "."
                                    : "Unable to " + row.action + " '" + named.string() + "': " + kEio;
    EXPECT_EQ(done.error(), (model::CommandError{row.code, message, true}));
    EXPECT_TRUE(platform::testing::names_ending_with(folder, ".tmp").empty());
    // Once the rename is done, a failing folder flush can no longer keep the old content: the call
    // answers an error although the target already reads "new bytes". In the other rows the target
    // must be as it was, "earlier" or absent.
    const bool renamed = row.operation == FsOperation::sync_directory && row.nth == (row.earlier_target ? 1 : 3);
    if (renamed) {
      EXPECT_EQ(read_file(target), "new bytes");
    } else if (row.earlier_target) {
      EXPECT_EQ(read_file(target), "earlier");
    } else {
      EXPECT_FALSE(read_file(target));
    }
  }
}

TEST_F(Publication, ATargetWithoutParentIsRefused) {
  // Path("report.pdf").parent_path() is empty, so there is no folder to put the temporary file in.
  const auto done = write_report_file_atomically(ports, Path("report.pdf"), std::string_view("x"), "inspection_pdf");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), (model::CommandError{"inspection_pdf_path_invalid",
                                               "Output 'report.pdf' has no parent directory.", false}));
}

// A power cut at any step leaves the earlier state or the new bytes whole: a first publication
// is absent or complete, a replaced file is the old or the new one and never vanishes.
TEST(PublicationPowerCut, AtEveryStepOfAFirstPublicationAndOfAReplacement) {
  const Path target = "/home/operator/Pictures/KESTRUM Studio/Measurements/measurement-1-0a0b0c0d/measurement_results.csv";
  int cuts = 0;
  for (bool replacing : {false, true}) {
    // The loop has no bound of its own: it rebuilds the model, stops one operation later each
    // time, and ends with the first run that completes without being stopped.
    for (int step = 1;; ++step) {
      platform::CrashModelFileSystem model;
      platform::SequenceUuidSource uuids;
      ASSERT_TRUE(model.mkdir("/home"));
      // /home is made and flushed before the cut, so that the model keeps it. The publication then
      // has five directories to create below it.
      ASSERT_TRUE(model.sync_directory("/"));
      // This goes straight to the model, so its operations are not counted in step and the cut
      // falls within the second publication.
      if (replacing) ASSERT_TRUE(write_report_file_atomically({model, uuids}, target, std::string_view("old"), kKind));
      platform::FaultInjectingFileSystem stopping(model);
      stopping.stop_at(std::nullopt, step);
      const bool acknowledged =
          write_report_file_atomically({stopping, uuids}, target, std::string_view("new bytes"), kKind).has_value();
      model.power_cut();
      auto content = model.read_file(target);
      // Without an acknowledgement both outcomes are open: a cut after the rename but before the
      // folder flush may keep either entry. Success promises more, the new bytes whole.
      if (acknowledged) {
        ASSERT_EQ(content, "new bytes") << "an acknowledged publication was lost at step " << step;
      } else if (replacing) {
        ASSERT_TRUE(content) << "a replaced file vanished at step " << step;
        ASSERT_TRUE(*content == "old" || *content == "new bytes") << *content;
      } else if (content) {
        ASSERT_EQ(*content, "new bytes") << "step " << step;
      }
      // The uninterrupted run is checked as well, power cut included, but does not count as a cut.
      if (!stopping.stopped()) break;
      ++cuts;
    }
  }
  std::printf("report publication: %d power cuts at each step survived\n", cuts);
  // The total covers both passes of the outer loop; the minimum keeps the test from passing on a
  // loop that ended after a few steps.
  EXPECT_GT(cuts, 15);
}

}  // namespace
}  // namespace kestrum::application
