// The manifest of a saved result folder on the real file system behind a fault port: merges of
// later exports, the refusals of damaged manifests on read, verify and write (a refused write
// leaves the manifest byte for byte), links, FIFOs and directories planted where files belong,
// left backups, failures of the system, and exports of one run from several threads at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "application/archive/check_existing_result_manifest.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/write_report_result_manifest.hpp"
#include "application/archive/write_result_manifest.hpp"
#include "application/archive/write_workflow_result_manifest.hpp"
#include "base/sha256.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using platform::testing::read_file;
using platform::testing::write_file;

// Tests compare these texts whole, after the error code and a colon, so a change of wording in the
// archive code has to be made here too.
constexpr const char* kSource = "Archive source must be a regular directory, not a symbolic link.";
constexpr const char* kBackup = "Archive manifests and backups must be regular files.";
constexpr const char* kNotRegular = "Archive artifacts must be regular files, not symbolic links.";
constexpr const char* kBadName = "Archive artifact names must be plain relative filenames.";
constexpr const char* kUnsupported = "Unsupported or empty paid result manifest.";
// This one is a std::string so that a literal can be joined to it with +. The plain pointers above
// need a std::string on one side first, as two pointers cannot be added.
const std::string kMissing = "No such file or directory (os error 2)";

std::string sha(const std::string& bytes) { return base::sha256_hex(bytes).value(); }

// Name and hash go into the JSON as given, without escaping, so a caller passes a name already in
// its JSON form. The C++ text "a\\t.csv" puts a backslash and a t into the file, and only the JSON
// reader turns them into a tab.
std::string entry_text(const std::string& name, const std::string& hash) {
  return "    {\n      \"name\": \"" + name + "\",\n      \"sha256\": \"" + hash + "\"\n    }";
}

// Each initialiser uses members declared above it: folder needs temp, faults needs posix, and
// ports needs faults and uuids. Members are set up in the order of their declaration, so that
// order must stay. The constructor body runs after all of them, when folder already has its path.
class ResultManifestTest : public ::testing::Test {
 protected:
  // The folder is made with std::filesystem and not through the fault port, so test set-up neither
  // appears in the port's log nor uses up a planned fault.
  ResultManifestTest() { fs::create_directory(folder); }

  fs::path manifest_path() const { return folder / "paid-result-manifest.json"; }
  std::string manifest() const { return read_file(manifest_path()).value_or("<none>"); }
  void put(const std::string& name, const std::string& bytes) const { write_file(folder / name, bytes); }
  std::string written_manifest(const std::vector<std::pair<std::string, std::string>>& entries) const {
    std::string text = "{\n  \"schemaVersion\": 1,\n  \"files\": [\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      text += entry_text(entries[i].first, entries[i].second) + (i + 1 < entries.size() ? ",\n" : "\n");
    }
    return text + "  ]\n}\n";
  }
  // Joins code and message so that one comparison checks both, and a success reads as "<ok>"
  // without touching error(). For a void outcome this overload is preferred to the template below.
  std::string error_of(const std::expected<void, model::CommandError>& outcome) const {
    return outcome ? "<ok>" : outcome.error().code + ": " + outcome.error().message;
  }
  template <typename T>
  std::string error_of(const std::expected<T, model::CommandError>& outcome) const {
    return outcome ? "<ok>" : outcome.error().code + ": " + outcome.error().message;
  }
  // Writes through the fixture's fault port, so the calls made by a record can be read from
  // faults.log().
  std::expected<void, model::CommandError> record(std::vector<std::string> names) {
    return write_result_manifest(ports, folder, names);
  }

  platform::testing::TempDir temp;
  fs::path folder = temp.path() / "run";
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::DurablePorts ports{faults, uuids};
};

TEST_F(ResultManifestTest, LaterExportsMergeIntoTheWrittenForm) {
  put("workflow_run_result.json", "{}");
  put("inspection_result.json", "[1]");
  // One name is given twice and the names are not in order. The manifest must still hold each
  // once, sorted by name.
  ASSERT_TRUE(record({"workflow_run_result.json", "inspection_result.json", "workflow_run_result.json"}));
  EXPECT_EQ(manifest(), written_manifest({{"inspection_result.json", sha("[1]")},
                                          {"workflow_run_result.json", sha("{}")}}));

  // A file exported again takes its new hash; the one not named again stays recorded.
  put("inspection_result.json", "[2]");
  put("auto_measurement_result.csv", "a,b\n");
  ASSERT_TRUE(record({"inspection_result.json", "auto_measurement_result.csv"}));
  EXPECT_EQ(manifest(), written_manifest({{"auto_measurement_result.csv", sha("a,b\n")},
                                          {"inspection_result.json", sha("[2]")},
                                          {"workflow_run_result.json", sha("{}")}}));
  auto read = read_result_manifest(ports, folder, true);
  ASSERT_TRUE(read) << error_of(read);
  EXPECT_EQ(read->files.size(), 3u);
  // Each fallback is the opposite of the expected answer, so an error cannot pass for a result.
  // True means a manifest that is present and still matches its files; the next line expects false
  // for a folder that does not exist.
  EXPECT_EQ(check_existing_result_manifest(ports, folder).value_or(false), true);
  EXPECT_EQ(check_existing_result_manifest(ports, temp.path() / "never").value_or(true), false);
}

TEST_F(ResultManifestTest, EarlierFilesMustStillMatchAndARefusedWriteChangesNothing) {
  put("a.csv", "1");
  put("b.json", "2");
  ASSERT_TRUE(record({"a.csv"}));
  const std::string before = manifest();
  put("a.csv", "changed");
  // The new file b.json is in order. The write is refused because the entries already recorded are
  // hashed again before the new one is merged in.
  EXPECT_EQ(error_of(record({"b.json"})),
            "historical_archive_invalid: Previously exported artifact 'a.csv' has changed since it was recorded.");
  EXPECT_EQ(manifest(), before);
  fs::remove(folder / "a.csv");
  // A removed file gives the system's own text, where a changed file gets a message with its name.
  EXPECT_EQ(error_of(record({"b.json"})), "historical_archive_invalid: " + kMissing);
  EXPECT_EQ(manifest(), before);
  // Without verify the names alone are checked; with it the missing file is named by the system.
  EXPECT_TRUE(read_result_manifest(ports, folder, false));
  EXPECT_EQ(error_of(read_result_manifest(ports, folder, true)), "historical_archive_invalid: " + kMissing);
  EXPECT_EQ(error_of(check_existing_result_manifest(ports, folder)), "historical_archive_invalid: " + kMissing);
  // The folder does not exist yet, and that is reported before the empty list of names. Once the
  // folder is there, the same call below complains about the list instead.
  EXPECT_EQ(error_of(write_result_manifest(ports, temp.path() / "empty", {})), "historical_archive_invalid: " + kMissing);
  fs::create_directory(temp.path() / "empty");
  EXPECT_EQ(error_of(write_result_manifest(ports, temp.path() / "empty", {})),
            "historical_archive_invalid: No persisted result artifacts are available.");
}

TEST_F(ResultManifestTest, DamagedManifestsAreRefusedOnEveryReadAndWrite) {
  put("a.csv", "1");
  put("b.csv", "2");
  const std::string good = sha("1");
  std::string upper = good;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The manifest's own name is a plain file name and passes the name rule, so it gets this message
  // instead. It is refused even without verify, since its case below expects the same text in both
  // columns.
  const std::string own = "Saved result artifact 'paid-result-manifest.json' is missing or has changed since its export.";
  struct Case {
    const char* name;
    std::string text;
    std::string plain;   // read without verify ("" reads), and every write unless `write` says
    std::string verify;  // read with verify
    // Only the upper-case hash needs this. It reads without verify, fails the comparison with the
    // lower-case hash on verify, and fails on write with a different sentence. The default lets
    // the other cases leave the member out.
    std::string write = {};
  };
  const std::vector<Case> cases{
      {"a hidden name", written_manifest({{".a.csv", good}}), kBadName, kBadName},
      {"a path", written_manifest({{"x/a.csv", good}}), kBadName, kBadName},
      {"a backslash", written_manifest({{"x\\\\a.csv", good}}), kBadName, kBadName},
      {"a drive", written_manifest({{"c:a.csv", good}}), kBadName, kBadName},
      {"a tab", written_manifest({{"a\\t.csv", good}}), kBadName, kBadName},
      {"a C1 control", written_manifest({{"a\\u0085.csv", good}}), kBadName, kBadName},
      {"an empty name", written_manifest({{"", good}}), kBadName, kBadName},
      {"its own name", written_manifest({{"paid-result-manifest.json", good}}), own, own},
      {"an upper-case hash", written_manifest({{"a.csv", upper}}), "",
       "Saved result artifact 'a.csv' is missing or has changed since its export.",
       "Previously exported artifact 'a.csv' has changed since it was recorded."},
      {"schema 2", "{\"schemaVersion\":2,\"files\":[{\"name\":\"a.csv\",\"sha256\":\"" + good + "\"}]}",
       kUnsupported, kUnsupported},
      {"no files", "{\"schemaVersion\":1,\"files\":[]}", kUnsupported, kUnsupported},
      {"trailing text", written_manifest({{"a.csv", good}}) + "x", "trailing characters at line 10 column 1",
       "trailing characters at line 10 column 1"},
      {"truncated", written_manifest({{"a.csv", good}}).substr(0, 40), "EOF while parsing a list at line 4 column 3",
       "EOF while parsing a list at line 4 column 3"},
      {"a missing hash", "{\"schemaVersion\":1,\"files\":[{\"name\":\"a.csv\"}]}",
       "missing field `sha256` at line 1 column 44", "missing field `sha256` at line 1 column 44"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each turn replaces the whole manifest, so no case depends on the one before it.
    write_file(manifest_path(), c.text);
    EXPECT_EQ(error_of(read_result_manifest(ports, folder, false)),
              c.plain.empty() ? "<ok>" : "historical_archive_invalid: " + c.plain);
    EXPECT_EQ(error_of(read_result_manifest(ports, folder, true)), "historical_archive_invalid: " + c.verify);
    // The new file b.csv is valid, so the refusal can only come from the manifest already there.
    // The comparison after it shows that the damaged text was neither repaired nor overwritten.
    EXPECT_EQ(error_of(record({"b.csv"})), "historical_archive_invalid: " + (c.write.empty() ? c.plain : c.write));
    EXPECT_EQ(manifest(), c.text);
  }
  // Blank space after the manifest is no damage.
  write_file(manifest_path(), written_manifest({{"a.csv", good}}) + " \t\r\n\n");
  // Verify is on, so the entry is also hashed against a.csv, which still holds "1".
  EXPECT_TRUE(read_result_manifest(ports, folder, true));
}

TEST_F(ResultManifestTest, NoLinkIsFollowedAndNoSpecialFileIsRead) {
  const fs::path outside = temp.path() / "outside.txt";
  write_file(outside, "secret");
  put("a.csv", "1");
  ASSERT_TRUE(record({"a.csv"}));
  const std::string before = manifest();

  struct Case {
    const char* name;
    // Planting is put off until the loop runs, because all the cases use the same name x and only
    // one of them can exist at a time.
    std::function<void()> plant;
    std::string message;
  };
  // A link or a folder is what the artifact rule refuses by name; any other special file is
  // simply a file that cannot be read.
  const std::vector<Case> cases{
      {"a link to a file outside", [&] { fs::create_symlink(outside, folder / "x"); }, kNotRegular},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((folder / "x").c_str(), 0600), 0); }, "Not a regular file"},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", folder / "x"); }, kNotRegular},
      {"a directory", [&] { fs::create_directory(folder / "x"); }, kNotRegular},
  };
  // A plain open of the FIFO for reading would wait for a writer, and a read of /dev/zero would
  // never reach an end. A reader that took either would therefore hang this test rather than fail
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    // Clearing the log here leaves only the calls of the next write in it. The loop below then
    // shows that none of them named the link's target.
    faults.clear_log();
    EXPECT_EQ(error_of(record({"x"})), "historical_archive_invalid: " + c.message);
    EXPECT_EQ(manifest(), before);
    for (const auto& call : faults.log()) EXPECT_NE(call.path, outside);
    // For a link this removes the link and not its target, so outside stays for the later steps
    // and x is free for the next case.
    fs::remove(folder / "x");
  }

  // A recorded artifact swapped for a link to a file of the same bytes still fails on verify.
  write_file(outside, "1");
  fs::remove(folder / "a.csv");
  fs::create_symlink(outside, folder / "a.csv");
  EXPECT_EQ(error_of(read_result_manifest(ports, folder, true)), std::string("historical_archive_invalid: ") + kNotRegular);

  // The manifest itself as a link, and the folder as a link or a file.
  fs::remove(manifest_path());
  // The target holds "1", which is no manifest. The message about regular files, and not one about
  // parsing, shows that the link is refused before its content counts.
  fs::create_symlink(outside, manifest_path());
  EXPECT_EQ(error_of(read_result_manifest(ports, folder, false)), std::string("historical_archive_invalid: ") + kBackup);
  const fs::path linked = temp.path() / "linked";
  // The link leads to a real folder whose manifest is itself a link by now. Getting the message
  // for the folder, and not the one for manifests, shows that the folder is examined first.
  fs::create_directory_symlink(folder, linked);
  write_file(temp.path() / "file", "");
  for (const fs::path& source : {linked, temp.path() / "file"}) {
    EXPECT_EQ(error_of(read_result_manifest(ports, source, false)), std::string("historical_archive_invalid: ") + kSource);
    EXPECT_EQ(error_of(write_result_manifest(ports, source, {"a.csv"})),
              std::string("historical_archive_invalid: ") + kSource);
    EXPECT_EQ(error_of(check_existing_result_manifest(ports, source)),
              std::string("historical_archive_invalid: ") + kSource);
  }
}

TEST_F(ResultManifestTest, LeftBackupsAreFinishedBeforeAnythingIsRead) {
  put("a.csv", "1");
  put("b.csv", "2");
  ASSERT_TRUE(record({"a.csv"}));
  // Two valid manifests with different contents are kept, so that each later comparison shows
  // which of them won.
  const std::string only_a = manifest();
  ASSERT_TRUE(record({"b.csv"}));
  const std::string both = manifest();

  // An interrupted commit's backup wins over the manifest beside it.
  write_file(folder / ".paid_result_manifest.paid-result-manifest.json.commit.bak", only_a);
  // Verify succeeds because a.csv was never changed, so the restored manifest is usable and not
  // merely put back.
  auto read = read_result_manifest(ports, folder, true);
  ASSERT_TRUE(read) << error_of(read);
  EXPECT_EQ(read->files.size(), 1u);
  EXPECT_EQ(manifest(), only_a);
  EXPECT_FALSE(fs::exists(folder / ".paid_result_manifest.paid-result-manifest.json.commit.bak"));

  // An older scheme's backup beside an existing manifest is dropped; without one it is restored.
  write_file(folder / ".paid_result_manifest.replace.bak", both);
  ASSERT_TRUE(read_result_manifest(ports, folder, false));
  // The dropped backup held both entries. A manifest that still lists a.csv alone shows that
  // nothing was taken from it.
  EXPECT_EQ(manifest(), only_a);
  EXPECT_FALSE(fs::exists(folder / ".paid_result_manifest.replace.bak"));
  fs::remove(manifest_path());
  write_file(folder / ".paid_result_manifest.replace.bak", both);
  // The check restores the backup as well, so asking whether a manifest exists can change the
  // folder. Without that step the answer would be false, as the manifest was just removed.
  EXPECT_EQ(check_existing_result_manifest(ports, folder).value_or(false), true);
  EXPECT_EQ(manifest(), both);

  for (const char* name : {".paid_result_manifest.replace.bak", ".paid_result_manifest.commit.bak",
                           ".paid_result_manifest.paid-result-manifest.json.commit.bak"}) {
    SCOPED_TRACE(name);
    // A directory under any of the three backup names has to stop the read, the write and the
    // check alike, and the manifest beside it stays as it was.
    fs::create_directory(folder / name);
    const std::string refused = std::string("historical_archive_invalid: ") + kBackup;
    EXPECT_EQ(error_of(read_result_manifest(ports, folder, false)), refused);
    EXPECT_EQ(error_of(record({"a.csv"})), refused);
    EXPECT_EQ(error_of(check_existing_result_manifest(ports, folder)), refused);
    EXPECT_EQ(manifest(), both);
    // Removed before the next turn, so that each name is tested alone.
    fs::remove(folder / name);
  }
}

TEST_F(ResultManifestTest, AFailureToLookIsAnErrorNeverAnEmptyStart) {
  put("a.csv", "1");
  put("b.csv", "2");
  ASSERT_TRUE(record({"a.csv"}));
  const std::string before = manifest();
  // If a failed look were taken for a missing manifest, the write of b.csv would start from
  // nothing and lose the entry for a.csv. The error and the unchanged bytes together rule that
  // out.
  struct Case {
    platform::FsOperation operation;
    int nth;
    int error;
    std::string text;
  };
  // The second look at the manifest's name is the writer's own (the first is the recovery's).
  const std::vector<Case> cases{
      {platform::FsOperation::lstat, 3, EACCES, "Permission denied (os error 13)"},
      {platform::FsOperation::read_file_no_follow, 1, EIO, "Input/output error (os error 5)"},
      {platform::FsOperation::read_file_no_follow, 2, EIO, "Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::fs_operation_name(c.operation)) + " " + std::to_string(c.nth));
    // A new fault port for each case starts its count of calls afresh, so nth means the nth call
    // of this write. All of them work on the same real folder.
    platform::FaultInjectingFileSystem failing{posix};
    failing.fail_at(c.operation, c.nth, c.error, "");
    platform::DurablePorts failing_ports{failing, uuids};
    EXPECT_EQ(error_of(write_result_manifest(failing_ports, folder, {"b.csv"})), "historical_archive_invalid: " + c.text);
    EXPECT_EQ(manifest(), before);
  }
  platform::FaultInjectingFileSystem failing{posix};
  failing.fail_at(platform::FsOperation::lstat, 2, EACCES, "paid-result-manifest.json");
  platform::DurablePorts failing_ports{failing, uuids};
  // The check must pass the error on. An answer of false would claim that the folder has no
  // manifest.
  EXPECT_EQ(error_of(check_existing_result_manifest(failing_ports, folder)),
            "historical_archive_invalid: Permission denied (os error 13)");
}

TEST_F(ResultManifestTest, ExportsOfOneRunFromSeveralThreadsKeepEveryEntry) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own file system, id source and ports, so nothing in these objects can
    // put the writers in order. The only thing the test gives them in common is the folder.
    threads.emplace_back([&, t] {
      platform::PosixFileSystem own;
      platform::RandomUuidSource random;
      platform::DurablePorts own_ports{own, random};
      for (int r = 0; r < kRounds; ++r) {
        const std::string name = "t" + std::to_string(t) + "-" + std::to_string(r) + ".csv";
        // The file has to exist before its name is recorded, because the write hashes it. It must
        // also stay unchanged, since later writes by the other threads check it again.
        put(name, name);
        EXPECT_TRUE(write_result_manifest(own_ports, folder, {name}));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto read = read_result_manifest(ports, folder, true);
  ASSERT_TRUE(read) << error_of(read);
  // The 4 threads write 10 names each, all different, so 40 entries are due. If two writers had
  // started from the same old manifest, the later one would have dropped the other's entry and the
  // count would be lower.
  EXPECT_EQ(read->files.size(), std::size_t{kThreads * kRounds});
}

TEST_F(ResultManifestTest, ReportAndWorkflowFilesAreNamedFromTheirReceipts) {
  for (const char* name : {"workflow_run_result.json", "inspection_result.json", "auto_measurement_result.json",
                           "workflow_report.pdf", "current_raw.jpg"}) {
    // Every file named by the receipt or the run must be on disk, because its hash goes into the
    // manifest.
    put(name, name);
  }
  model::ReportArtifactReceipt receipt;
  receipt.output_folder = folder.string();
  receipt.result_json_path = (folder / "inspection_result.json").string();
  receipt.pdf_path = (folder / "workflow_report.pdf").string();
  receipt.current_raw_image_path = (folder / "current_raw.jpg").string();
  model::WorkflowRunResult run;
  // An empty result is enough, as its mere presence names the file. auto_measurement_result.json
  // is not in the receipt and comes from the run alone, while inspection_result.json is named by
  // the receipt as well and is still listed once.
  run.inspection_result = model::ReferenceInspectionResult{};
  run.auto_measurement_result = model::AutoMeasurementBatchResult{};
  run.report_artifacts = receipt;
  ASSERT_TRUE(write_workflow_result_manifest(ports, folder, run, "workflow_run_result.json"));
  auto read = read_result_manifest(ports, folder, true);
  ASSERT_TRUE(read);
  std::vector<std::string> names;
  for (const auto& artifact : read->files) names.push_back(artifact.name);
  EXPECT_EQ(names, (std::vector<std::string>{"auto_measurement_result.json", "current_raw.jpg",
                                             "inspection_result.json", "workflow_report.pdf",
                                             "workflow_run_result.json"}));

  // The path "/" has no last component, so its file name is empty.
  receipt.csv_path = "/";
  EXPECT_EQ(error_of(write_report_result_manifest(ports, receipt)),
            "historical_archive_invalid: Report artifact has no valid filename.");
  // The byte 0xFF never occurs in UTF-8. The hex escape ends at the dot, which is no hex digit, so
  // the name really is bad, that byte and .csv.
  receipt.csv_path = (folder / "bad\xff.csv").string();
  EXPECT_EQ(error_of(write_report_result_manifest(ports, receipt)),
            "historical_archive_invalid: Report artifact has no valid filename.");
}

}  // namespace
}  // namespace kestrum::application
