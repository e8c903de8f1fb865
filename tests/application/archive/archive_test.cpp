// The historical archive: the listing (kinds in order, newest first, names and manifests that
// keep a folder out, a kind folder that is no directory), the copy of a saved result checked
// against its manifest with nothing published on a refusal, and the copy stopped at every step
// of the file system and cut by a power loss at every step.
#include <gtest/gtest.h>

#include <map>

#include "application/archive/archive_historical_result.hpp"
#include "application/archive/archive_result_artifacts.hpp"
#include "application/archive/list_historical_archive_entries.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/write_result_manifest.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using model::HistoricalResultKind;
using platform::Path;
using platform::testing::list_names;
using platform::testing::read_file;
using platform::testing::write_file;

// Comparing two of these maps checks names and bytes at once and does not depend on the listing
// order. A file that cannot be read gets a marker text, so it shows up as a difference instead of
// ending the test.
std::map<std::string, std::string> contents(const Path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : list_names(folder)) files[name] = read_file(folder / name).value_or("<unreadable>");
  return files;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Each file holds its own name and the result id, so no two artifacts share the same bytes and a
  // mix-up would be seen. The manifest is written last, because it describes files that must
  // already exist. It adds one more file to the folder than names lists.
  Path saved(std::string_view kind_folder, const std::string& id, const std::vector<std::string>& names) {
    const Path folder = storage / kind_folder / id;
    fs::create_directories(folder);
    for (const std::string& name : names) write_file(folder / name, name + " of " + id);
    EXPECT_TRUE(write_result_manifest(ports, folder, names));
    return folder;
  }
  // The listing takes the time of a result from its manifest file, so that is the file to date:
  // 2000 seconds here appear as 2000000 milliseconds in the listing. from_sys converts the value
  // because the file clock may count from another epoch than the system clock.
  void set_time(const Path& folder, std::int64_t seconds) {
    fs::last_write_time(folder / "paid-result-manifest.json",
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
  }
  // Flattens the answer into one string, so a single comparison covers order, kind, id and time.
  // An error becomes text too, which lets the tests compare both outcomes in the same way.
  std::string listing() {
    auto entries = list_historical_archive_entries(ports, storage);
    if (!entries) return "error: " + entries.error().message;
    std::string text;
    for (const auto& entry : *entries) {
      text += std::string(records_kind(entry.kind)) + "/" + entry.id + "@" + std::to_string(entry.created_at_ms) + " ";
    }
    return text;
  }
  // The enum value is used as the index, so the texts must stay in the order of the enumerators,
  // and a new kind needs a new text here.
  static std::string_view records_kind(HistoricalResultKind kind) {
    constexpr std::array<std::string_view, 5> texts{"workflow", "inspection", "measurement", "auto_measurement", "job"};
    return texts[static_cast<std::size_t>(kind)];
  }

  platform::testing::TempDir temp;
  Path storage = temp.path() / "KESTRUM Studio";
  platform::PosixFileSystem posix;
  // Members are initialised in the order of declaration, so posix has to stand before the wrapper
  // around it, and both the wrapper and uuids before the ports that use them.
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::DurablePorts ports{faults, uuids};
  platform::FixedClock clock{1700000000000};
};

TEST_F(ArchiveTest, TheListingShowsValidResultsNewestFirst) {
  set_time(saved("WorkflowRuns", "1_run", {"workflow_run_result.json"}), 2000);
  // Both inspections get the same time and b is saved first, yet a is expected first: equal times
  // are ordered by id.
  set_time(saved("Inspections", "inspection-b", {"inspection_result.json"}), 3000);
  set_time(saved("Inspections", "inspection-a", {"inspection_result.json"}), 3000);
  set_time(saved("JobReports", "job-1", {"job_report.json"}), 1000);
  // Kept out: no manifest, a name that is no id, a damaged manifest, a link to a result, staging.
  fs::create_directories(storage / "WorkflowRuns" / "operations");
  // The dot makes the name invalid as an id. With the newest time of all, this folder would head
  // the listing if it were let in.
  set_time(saved("WorkflowRuns", "dotted.name", {"a.json"}), 9000);
  const Path damaged = saved("Measurements", "measurement-1", {"m.json"});
  write_file(damaged / "paid-result-manifest.json", "{}");
  fs::create_directory_symlink(storage / "JobReports" / "job-1", storage / "JobReports" / "job-link");
  fs::create_directories(storage / "Archives" / ".0000.tmp");
  EXPECT_EQ(listing(), "inspection/inspection-a@3000000 inspection/inspection-b@3000000 workflow/1_run@2000000 "
                       "job/job-1@1000000 ");

  fs::remove_all(storage / "Measurements");
  // One kind folder of the wrong type fails the whole listing; it is not skipped as a damaged
  // result is.
  write_file(storage / "Measurements", "");
  EXPECT_EQ(listing(), "error: Archive source must be a regular directory, not a symbolic link.");
  fs::remove(storage / "Measurements");
  // The link leads to a real directory with a valid result in it, so the refusal must come from
  // looking at the link itself and not at its target.
  fs::create_directory_symlink(storage / "JobReports", storage / "Measurements");
  EXPECT_EQ(listing(), "error: Archive source must be a regular directory, not a symbolic link.");
}

TEST_F(ArchiveTest, AResultIsCopiedWithItsManifestUnderAnUnusedName) {
  const Path source = saved("JobReports", "job-1", {"job_report.json", "job_report.pdf", "job_results.csv"});
  const auto before = contents(source);
  // The spaces around the id are deliberate: they are trimmed before the id is checked and used.
  auto receipt = archive_historical_result(ports, clock, storage, HistoricalResultKind::Job, " job-1 ");
  ASSERT_TRUE(receipt) << receipt.error().message;
  // The count covers the three artifacts only. The manifest is copied as well, as the comparison
  // of the complete folders below shows.
  EXPECT_EQ(receipt->file_count, 3u);
  const std::string name = Path(receipt->output_folder).filename().string();
  EXPECT_EQ(Path(receipt->output_folder).parent_path(), storage / "Archives");
  EXPECT_TRUE(name.starts_with("archive-1700000000000-")) << name;
  // 36 is the length of a UUID written with hyphens.
  EXPECT_EQ(name.size(), std::string("archive-1700000000000-").size() + 36) << name;
  EXPECT_EQ(contents(receipt->output_folder), before);
  EXPECT_EQ(contents(source), before);
  // The fixed clock gives the same milliseconds again, so the UUID alone keeps the second name
  // apart from the first.
  auto again = archive_historical_result(ports, clock, storage, HistoricalResultKind::Job, "job-1");
  ASSERT_TRUE(again);
  EXPECT_NE(again->output_folder, receipt->output_folder);
}

TEST_F(ArchiveTest, RefusalsPublishNothing) {
  const Path source = saved("JobReports", "job-1", {"job_report.json", "job_report.pdf"});
  struct Case {
    const char* name;
    std::function<void()> damage;
    HistoricalResultKind kind;
    std::string id;
    std::string message;
  };
  // The cases share one source folder and their damage adds up, so the order matters: the PDF is
  // edited, then deleted, then replaced by a link. The cases that need an intact source, or none,
  // come first.
  const std::vector<Case> cases{
      {"two dots", [] {}, HistoricalResultKind::Job, "..",
       "Auto Measurement run id may contain only letters, numbers, '-' and '_'."},
      {"a slash", [] {}, HistoricalResultKind::Job, "job-1/../x",
       "Auto Measurement run id may contain only letters, numbers, '-' and '_'."},
      {"a missing kind folder", [] {}, HistoricalResultKind::Workflow, "x", "No such file or directory (os error 2)"},
      {"a changed artifact", [&] { write_file(source / "job_report.pdf", "edited"); }, HistoricalResultKind::Job,
       "job-1", "A source artifact changed while archiving."},
      {"a deleted artifact", [&] { fs::remove(source / "job_report.pdf"); }, HistoricalResultKind::Job, "job-1",
       "No such file or directory (os error 2)"},
      {"an artifact swapped for a link", [&] {
         // The file is already gone after the case before; fs::remove then returns false and does
         // not throw.
         fs::remove(source / "job_report.pdf");
         // The link points to a readable regular file in the same folder, so following it would
         // work. The expected message shows that the type is refused before any difference in
         // content is reported.
         fs::create_symlink(source / "job_report.json", source / "job_report.pdf");
       }, HistoricalResultKind::Job, "job-1", "Archive artifacts must be regular files, not symbolic links."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // Saving the source went through the same ports and filled the log, so it must be emptied for
    // the check on untouched storage below.
    faults.clear_log();
    auto refused = archive_historical_result(ports, clock, storage, c.kind, c.id);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, c.message);
    // Staging folders would be listed here too, so a refusal may leave neither a finished archive
    // nor a started one.
    EXPECT_EQ(list_names(storage / "Archives"), std::vector<std::string>{});
    // The dot selects the two invalid ids, ".." and "job-1/../x". They must be refused before the
    // first file-system call, so that no path is ever built from them and tried.
    if (c.id.find('.') != std::string::npos) EXPECT_TRUE(faults.log().empty());
  }
}

// The crash model keeps apart what the process sees and what survives a power cut.
class ArchiveCrashModelTest : public ::testing::Test {
 protected:
  // The source is made durable step by step without fault injection, so that it outlasts the later
  // power cuts and any change in it can be put down to the archiving. The checks are EXPECT
  // because the fatal ASSERT macros return from the function and cannot be used in a constructor.
  ArchiveCrashModelTest() {
    EXPECT_TRUE(platform::create_directory_durably(model, source, "test"));
    for (const auto& [name, bytes] : std::map<std::string, std::string>{
             {"a.json", "{}"}, {"b.pdf", std::string(70000, 'p')}, {"c.csv", "x,y\n"}}) {
      EXPECT_TRUE(platform::commit_file_durably(model_ports, source / name, bytes, "test"));
      original[name] = bytes;
    }
    EXPECT_TRUE(write_result_manifest(model_ports, source, {"a.json", "b.pdf", "c.csv"}));
    // The bytes of the manifest are made by the call above, so they are read back to complete the
    // expected set of four files.
    original["paid-result-manifest.json"] = model.read_file(source / "paid-result-manifest.json").value();
    manifest = read_result_manifest(model_ports, source, true).value();
  }
  // The visible files: a durable commit's recovery backup may come back after a power cut
  // beside the file it was published as, holding the same bytes, for the next reader's recovery.
  std::map<std::string, std::string> model_contents(const Path& folder) {
    std::map<std::string, std::string> files;
    const auto listed = model.list_directory(folder);
    for (const auto& entry : listed.value()) {
      if (entry.name.starts_with(".") && entry.name.ends_with(".commit.bak")) {
        // A backup is named dot, id, dot, published name, ".commit.bak", and that ending has 11
        // characters. For ".7.a.json.commit.bak" the second dot is at 2 and the size is 20, so 20
        // - 2 - 1 - 11 = 6 characters from position 3 give "a.json". This works as long as the id
        // has no dot.
        const std::string published = entry.name.substr(entry.name.find('.', 1) + 1,
                                                        entry.name.size() - entry.name.find('.', 1) - 1 - 11);
        // The two fallback texts differ, so that two failed reads do not pass as equal.
        EXPECT_EQ(model.read_file(folder / entry.name).value_or("<unreadable>"),
                  model.read_file(folder / published).value_or("<missing>"))
            << entry.name;
        continue;
      }
      files[entry.name] = model.read_file(folder / entry.name).value_or("<unreadable>");
    }
    return files;
  }
  // Every folder under the archive root is either hidden staging or a whole copy.
  int whole_archives() {
    int whole = 0;
    auto listed = model.list_directory(archives);
    // A stop before the archive root was created leaves nothing to list, which counts as no
    // archive.
    if (!listed) return 0;
    for (const auto& entry : *listed) {
      if (entry.name.starts_with(".") && entry.name.ends_with(".tmp")) continue;
      EXPECT_TRUE(entry.name.starts_with("archive-")) << entry.name;
      EXPECT_EQ(model_contents(archives / entry.name), original) << entry.name;
      ++whole;
    }
    return whole;
  }

  platform::CrashModelFileSystem model;
  // The source of ids is shared by the setup and every step of the test, so it runs on and does
  // not start again for each attempt.
  platform::SequenceUuidSource uuids;
  platform::DurablePorts model_ports{model, uuids};
  platform::FixedClock clock{1700000000000};
  Path source = "/store/JobReports/job-1";
  Path archives = "/store/Archives";
  // The expected content of the source and of every published copy, manifest included. The
  // constructor fills it and the test only reads it.
  std::map<std::string, std::string> original;
  model::Manifest manifest;
};

TEST_F(ArchiveCrashModelTest, AStopOrAPowerCutAtEveryStepLeavesWholeArchivesOnly) {
  int steps = 0;
  for (const bool power_cut : {false, true}) {
    // The loop has no end condition of its own. Each round stops the file system one call later,
    // until n lies beyond the last call, the archive completes and the receipt leads to the break.
    for (int n = 1;; ++n) {
      SCOPED_TRACE((power_cut ? "power cut at call " : "stop at call ") + std::to_string(n));
      // A new wrapper for each round starts counting at one again, while the model below it keeps
      // its content. No operation is named in stop_at, so calls of every type count.
      platform::FaultInjectingFileSystem stopping{model};
      stopping.stop_at(std::nullopt, n);
      platform::DurablePorts ports{stopping, uuids};
      auto receipt = archive_result_artifacts(ports, clock, source, archives, manifest);
      // The cut comes after the archiver has returned, and both the source and the archive root
      // are judged by what is left after it.
      if (power_cut) model.power_cut();
      EXPECT_EQ(model_contents(source), original);
      const int whole = whole_archives();
      if (receipt) {
        // The answer came before any stop: its folder must survive the cut.
        EXPECT_FALSE(stopping.stopped());
        EXPECT_EQ(model_contents(receipt->output_folder), original);
        EXPECT_EQ(whole, 1);
        steps = std::max(steps, n);
        break;
      }
      // Stopped at the flush after the rename, the whole folder stays though no answer named it.
      EXPECT_LE(whole, 1);
      // Guards against an endless loop should the archive fail for a reason other than the stop.
      ASSERT_LT(n, 500) << "the archive never finished";
      // Start the next step from a clean root, as a fresh archive would find it.
      if (auto listed = model.list_directory(archives)) {
        // The removal goes to the model directly, since the stopped wrapper can no longer be used
        // for it.
        for (const auto& entry : *listed) (void)platform::remove_directory_durably(model, archives / entry.name, "t");
      }
    }
    // The break skips the cleaning inside the loop, so the finished archive is removed here and
    // the power-cut pass also begins with an empty root.
    if (auto listed = model.list_directory(archives)) {
      for (const auto& entry : *listed) (void)platform::remove_directory_durably(model, archives / entry.name, "t");
    }
  }
  std::printf("[ figures  ] the archive of 3 artifacts was stopped, and cut, at each of its %d file-system calls\n",
              steps);
}

}  // namespace
}  // namespace kestrum::application
