// Document-folder recovery: which names are backups, the one-backup restore with its flush, the
// refusal to choose between two, and the failures answered as texts.
#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

// Runs recover_document_backups on a real temporary folder through a fault injector, whose log
// shows whether a rename or a folder flush took place. Each test lays out backups by hand, runs
// the recovery once or more and then looks at the folder, the log or the error text. The members
// are initialised in the order they stand, and each path or file system is built from an earlier
// one, so their order must be kept.
class DocumentBackups : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so the folder's path and the temporary
  // directory above it already exist.
  DocumentBackups() { std::filesystem::create_directory(folder); }
  TempDir temp_dir;
  Path folder = temp_dir.path() / "recipe-1";
  Path document = folder / "recipe.json";
  PosixFileSystem posix;
  FaultInjectingFileSystem faults{posix};
  // 32 hexadecimal digits, 16 with lower-case and 16 with upper-case letters, so one name covers
  // both cases.
  const std::string digits = "0123456789abcdef0123456789ABCDEF";
};

TEST_F(DocumentBackups, APresentDocumentIsLeftAloneEvenWithBackups) {
  write_file(document, "current");
  write_file(folder / ("recipe." + digits + ".bak"), "backup");
  ASSERT_TRUE(recover_document_backups(faults, document, "recipe"));
  EXPECT_EQ(read_file(document), "current");
  EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
}

TEST_F(DocumentBackups, OneBackupIsRenamedIntoPlaceAndTheFolderFlushed) {
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  write_file(folder / ("project." + upper + ".bak"), "saved");
  ASSERT_TRUE(recover_document_backups(faults, folder / "project.json", "project"));
  EXPECT_EQ(read_file(folder / "project.json"), "saved");
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"project.json"});
  // A rename is lasting only once its directory is flushed, so exactly one flush, of this folder,
  // is expected.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), std::vector<Path>{folder});
}

TEST_F(DocumentBackups, OnlyTheExactBackupFormIsACandidate) {
  // Each name misses the form in one point: substr(1) leaves 31 digits, the added 0 makes 33, and
  // 31 digits plus "g" has the right length but a letter that is not hexadecimal.
  write_file(folder / ("recipe." + digits.substr(1) + ".bak"), "31 digits");
  write_file(folder / ("recipe." + digits + "0.bak"), "33 digits");
  write_file(folder / ("recipe." + digits.substr(1) + "g.bak"), "not hex");
  write_file(folder / ("project." + digits + ".bak"), "other prefix");
  write_file(folder / ("recipe-" + digits + ".bak"), "no full stop");
  // This name and the link's below have the exact form. Only their type rules them out, even
  // though the link leads to a regular file.
  std::filesystem::create_directory(folder / ("recipe." + digits + ".bak"));
  write_file(temp_dir.path() / "target", "x");
  std::filesystem::create_symlink(temp_dir.path() / "target", folder / ("recipe." + std::string(32, 'a') + ".bak"));
  ASSERT_TRUE(recover_document_backups(faults, document, "recipe"));
  // The document is missing throughout, so a single accepted candidate would have been renamed to
  // it.
  EXPECT_FALSE(read_file(document));
  EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
}

TEST_F(DocumentBackups, TwoBackupsNeedManualRecoveryAndStayInPlace) {
  write_file(folder / ("recipe." + digits + ".bak"), "one");
  // 32 times "f" is a valid name as well, so both files are candidates and neither is preferred.
  write_file(folder / ("recipe." + std::string(32, 'f') + ".bak"), "two");
  const auto result = recover_document_backups(faults, document, "recipe");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Multiple interrupted document backups need manual recovery");
  EXPECT_EQ(list_names(folder).size(), 2u);
}

TEST_F(DocumentBackups, NothingToDoWithoutFolderOrBackup) {
  // The folder exists but is empty here; in the next call the folder itself is missing. Both count
  // as success.
  ASSERT_TRUE(recover_document_backups(faults, document, "recipe"));
  ASSERT_TRUE(recover_document_backups(faults, temp_dir.path() / "none" / "recipe.json", "recipe"));
}

TEST_F(DocumentBackups, RefusesADocumentPathWithoutParent) {
  // A bare file name has an empty parent path, so there is no folder to search.
  const auto result = recover_document_backups(faults, "recipe.json", "recipe");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Document path has no parent directory");
}

TEST_F(DocumentBackups, FailuresAreAnsweredWithTheOperatingSystemText) {
  for (const FsOperation operation : {FsOperation::list_directory, FsOperation::lstat, FsOperation::rename,
                                      FsOperation::sync_directory}) {
    SCOPED_TRACE(fs_operation_name(operation));
    // With a document present the backup is left alone, so the rename would not run and its fault
    // would not fire. Removing a document that is not there is no error.
    std::filesystem::remove(document);
    write_file(folder / ("recipe." + digits + ".bak"), "saved");
    // A new injector for each round, so that the count starts afresh and no earlier rule stays
    // active.
    FaultInjectingFileSystem injected(posix);
    injected.fail_at(operation, 1);
    const auto result = recover_document_backups(injected, document, "recipe");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, kEio);
  }
}

}  // namespace
}  // namespace kestrum::platform::testing
