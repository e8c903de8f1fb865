// Writing a document into its folder: every failing step with its code and message, and what
// the folder holds afterwards (the previous document whole, no temporary file left behind, a
// lone backup only where the restore failed too); the text of a saved file; the names of new
// recipe folders; and the removal of stale backups before a present document is replaced.
#include "application/library/write_document_file.hpp"

#include "application/library/find_recipe_folder.hpp"
#include "application/library/library_fixture.hpp"
#include "application/library/read_document_file.hpp"

namespace kestrum::application {
namespace {

using platform::FsOperation;
using testing::LibraryFixture;

// The text errno 5 is rendered to in an error message. Both ways of failing a step, the rules
// built by `fail` and the direct `fail_at` calls, are expected to end in this same text, so the
// two must keep injecting the same error.
constexpr const char* kEio = "Input/output error (os error 5)";

// Temporary and backup names contain a UUID, so an expected message can only be spelled out
// because the fixture's source counts. `token()` with its default fits the first UUID drawn from a
// source starting at 1; a test that saves more than once must reset the source or pass another n.
class WriteDocumentFile : public LibraryFixture {
 protected:
  // The names the next save will use (its token is the next counting UUID).
  std::string token(std::uint64_t n = 1) { return platform::uuid_simple_hex(platform::SequenceUuidSource::nth(n)); }
};

// One row of the failure table: the faults armed before a save, and the code and message that save
// must answer. What the folder holds afterwards is not a column, because it is the same for all
// rows.
struct StepCase {
  const char* name;
  // The n of a rule picks the step when an operation is used more than once. In a replacement,
  // rename 1 moves the old document to its backup, rename 2 moves the temporary file into place,
  // and rename 3 puts the backup back if rename 2 failed.
  std::vector<platform::FaultRule> faults;
  bool big_document;  // larger than the 8192-byte buffer, so the file is written while serialising
  const char* code;
  std::string message;  // "{tmp}", "{target}", "{folder}", "{backup}" stand for the save's paths
};

// Fills a message template with real paths. With folder `/r/Bracket_A` and token `T`, `'{tmp}'`
// becomes `'/r/Bracket_A/recipe.T.tmp'`. Text without placeholders comes back unchanged.
std::string expand(std::string text, const fs::path& folder, const std::string& token) {
  const std::pair<std::string, std::string> names[] = {
      {"{tmp}", (folder / ("recipe." + token + ".tmp")).string()},
      {"{backup}", (folder / ("recipe." + token + ".bak")).string()},
      {"{target}", (folder / "recipe.json").string()},
      {"{folder}", folder.string()},
  };
  for (const auto& [key, value] : names) {
    // The search starts again from the front after each replacement, so repeated placeholders are
    // all filled. It would never end if a value contained its own key, so the paths used here must
    // not contain such a marker.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

// Builds a rule that fails the nth call of an operation with errno 5. `fail(FsOperation::rename,
// 2)` lets the old document be staged and then refuses the publishing of the new one.
platform::FaultRule fail(FsOperation operation, int nth = 1) {
  return {operation, "", nth, platform::FaultAction::fail, platform::io_error_from_errno(5)};
}

// Walks a replacement from creating the temporary file to publishing it and breaks one step per
// row. A write fault appears twice, because the size of the document decides whether it strikes
// during serialising or at the final flush, and the two answer different codes. In the last row
// the restoring rename succeeds, so the message ends after the first error.
TEST_F(WriteDocumentFile, EachFailingStepOfAReplacementKeepsThePreviousDocument) {
  const std::string eio = kEio;
  const StepCase cases[] = {
      {"temporary file not created",
       {fail(FsOperation::create_exclusive)},
       false,
       "recipe_write_failed",
       "Unable to create temporary file '{tmp}': " + eio},
      {"buffer not written out",
       {fail(FsOperation::write)},
       false,
       "recipe_write_failed",
       "Unable to flush temporary file '{tmp}': " + eio},
      {"write while serialising",
       {fail(FsOperation::write)},
       true,
       "recipe_json_write_failed",
       "Unable to serialize recipe 'Bracket A': " + eio},
      {"not forced to disk",
       {fail(FsOperation::fsync)},
       false,
       "recipe_write_failed",
       "Unable to sync temporary file '{tmp}': " + eio},
      {"previous document not staged",
       {fail(FsOperation::rename)},
       false,
       "recipe_replace_failed",
       "Unable to stage existing recipe '{target}': " + eio},
      {"new document not published, previous put back",
       {fail(FsOperation::rename, 2)},
       false,
       "recipe_replace_failed",
       "Unable to replace recipe file '{target}': " + eio + "."},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row from an empty root, so the listing at the end shows what this save left and
    // not the remains of an earlier row.
    fs::remove_all(recipes_root);
    const model::RecipeDocument previous = testing::stored_recipe("recipe-a", 4);
    const fs::path folder = put_recipe("Bracket_A", previous);
    model::RecipeDocument next = testing::stored_recipe("recipe-a", 5);
    // 20000 characters overflow the 8192-byte buffer, which forces a write while the document is
    // still being serialised. Without them the first write would come at the flush and the row
    // would get the wrong code.
    if (c.big_document) next.draft.notes = std::string(20000, 'n');
    // Earlier rows have already drawn UUIDs. Restarting the count makes this save use `token(1)`
    // again, which the expected paths rely on.
    uuids = platform::SequenceUuidSource(1);
    for (const auto& rule : c.faults) faults.add_fault(rule);

    auto written = write_recipe_file(files_of(recipes_root), next, folder);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, c.code);
    EXPECT_EQ(written.error().message, expand(c.message, folder, token(1)));
    // The old text must be back under its own name, whether it was never moved or was staged and
    // then restored.
    EXPECT_EQ(read_file(folder / "recipe.json"), testing::file_text(previous));
    EXPECT_EQ(list_names(folder), std::vector<std::string>{"recipe.json"});
  }
}

// Here both the publishing and the restoring rename fail, so no `recipe.json` is left. The old
// document survives as the backup and the new one as the temporary file, which is why neither may
// be cleaned up on this path.
TEST_F(WriteDocumentFile, AFailedRestoreLeavesTheBackupThatTheNextLookupPutsBack) {
  const model::RecipeDocument previous = testing::stored_recipe("recipe-a", 4);
  const fs::path folder = put_recipe("Bracket_A", previous);
  faults.fail_at(FsOperation::rename, 2);
  faults.fail_at(FsOperation::rename, 3);
  auto written = write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 5), folder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, expand("Unable to replace recipe file '{target}': " + std::string(kEio) +
                                                ". Restore also failed: " + kEio + ".",
                                            folder, token(1)));
  EXPECT_EQ(list_names(folder),
            (std::vector<std::string>{"recipe." + token(1) + ".bak", "recipe." + token(1) + ".tmp"}));
  // This lookup is called for its effect as well as its answer: it renames the backup to
  // `recipe.json`, which the next line reads. Swapping the two lines would break the test.
  EXPECT_EQ(found(find_recipe_folder(files_of(recipes_root), "recipe-a")), std::optional(folder));
  EXPECT_EQ(read_file(folder / "recipe.json"), testing::file_text(previous));
}

// With no document present there is nothing to stage, so the first rename is already the
// publishing one. The code is therefore `recipe_write_failed` and not `recipe_replace_failed`, and
// the temporary file is removed while the folder stays.
TEST_F(WriteDocumentFile, ANewDocumentThatCannotBePublishedLeavesNoFile) {
  const fs::path folder = recipes_root / "Bracket_A";
  fs::create_directories(folder);
  faults.fail_at(FsOperation::rename, 1);
  auto written = write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a"), folder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            (model::CommandError{"recipe_write_failed",
                                "Unable to publish recipe file '" + (folder / "recipe.json").string() + "': " + kEio}));
  EXPECT_TRUE(list_names(folder).empty());
}

TEST_F(WriteDocumentFile, AnAnsweredSaveIsOnDiskOnlyOnceItsFoldersAreSynced) {
  // A folder sync that fails is reported: the document is in place but may not survive a power
  // cut. Nothing is taken back.
  const fs::path folder = put_recipe("Bracket_A", testing::stored_recipe("recipe-a", 1));
  // The folder sync comes after the publishing rename, so an error from it does not mean the old
  // document is still there: the new one is read back below.
  faults.fail_at(FsOperation::sync_directory, 1);
  auto written = write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 2), folder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (model::CommandError{"recipe_write_failed",
                                                 "Unable to sync recipe folder '" + folder.string() + "': " + kEio}));
  EXPECT_EQ(read_file(folder / "recipe.json"), testing::file_text(testing::stored_recipe("recipe-a", 2)));

  // A new folder is named in its parent too: the folder, then the root are synced.
  faults.clear_log();
  ASSERT_TRUE(write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-b", 1, "Other"), std::nullopt));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory),
            (std::vector<fs::path>{recipes_root / "Other", recipes_root}));
}

TEST_F(WriteDocumentFile, ASavedFileIsThePrettyDocumentAndOneLineFeed) {
  const model::RecipeDocument recipe = testing::stored_recipe("recipe-a", 3);
  const fs::path folder = put_recipe("Bracket_A", testing::stored_recipe("recipe-a", 2));
  ASSERT_TRUE(write_recipe_file(files_of(recipes_root), recipe, folder));
  const std::string text = *read_file(folder / "recipe.json");
  EXPECT_TRUE(text.ends_with("}\n") && !text.ends_with("}\n\n"));
  EXPECT_TRUE(text.starts_with("{\n  \"schemaVersion\": 1,\n  \"recipeId\": \"recipe-a\",\n")) << text.substr(0, 80);
  EXPECT_EQ(read_recipe_file(faults, folder / "recipe.json"), recipe);
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"recipe.json"}) << "no temporary file, no backup";
}

TEST_F(WriteDocumentFile, StaleBackupsGoBeforeAPresentDocumentIsReplaced) {
  const fs::path folder = put_recipe("Bracket_A", testing::stored_recipe("recipe-a", 1));
  // 32 hex digits give this name the form of a real save's token. `recipe.notes.bak` lacks that
  // form, so the cleanup must leave it alone.
  const std::string stale = "recipe." + std::string(32, 'e') + ".bak";
  write_file(folder / stale, "left by an earlier interrupted save");
  write_file(folder / "recipe.notes.bak", "not a backup of a save");
  ASSERT_TRUE(write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 2), folder));
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{"recipe.json", "recipe.notes.bak"}));

  // One that cannot be removed stops the save before anything else is written.
  write_file(folder / stale, "again");
  // The stale backup is the first file this save unlinks, so the fault hits the cleanup, before
  // the present document is touched.
  faults.fail_at(FsOperation::unlink, 1);
  auto written = write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 3), folder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (model::CommandError{"recipe_write_failed", "Unable to remove stale recipe backup '" +
                                                                            (folder / stale).string() + "': " + kEio}));
  EXPECT_EQ(read_file(folder / "recipe.json"), testing::file_text(testing::stored_recipe("recipe-a", 2)));
}

// Without a `recipe.json` the backup may be the last copy of the document, so the save publishes
// beside it and leaves it in place. The cleanup therefore depends on the document being present.
TEST_F(WriteDocumentFile, ABackupBesideAMissingDocumentIsNeverRemoved) {
  const fs::path folder = recipes_root / "Bracket_A";
  fs::create_directories(folder);
  const std::string lone = "recipe." + std::string(32, 'e') + ".bak";
  write_file(folder / lone, testing::file_text(testing::stored_recipe("recipe-a", 7)));
  ASSERT_TRUE(write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 1), folder));
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{lone, "recipe.json"}));
}

// A rename moves the link itself, not the file it points to. The link is staged like a document, a
// regular file takes its name, and the staged link is then removed.
TEST_F(WriteDocumentFile, ARecipeJsonLinkIsRenamedAwayNeverWrittenThrough) {
  const fs::path folder = put_recipe("Bracket_A", testing::stored_recipe("recipe-a", 1));
  const fs::path outside = temp.path() / "outside.json";
  write_file(outside, "outside");
  fs::remove(folder / "recipe.json");
  fs::create_symlink(outside, folder / "recipe.json");
  ASSERT_TRUE(write_recipe_file(files_of(recipes_root), testing::stored_recipe("recipe-a", 2), folder));
  EXPECT_EQ(read_file(outside), "outside");
  EXPECT_FALSE(fs::is_symlink(folder / "recipe.json"));
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"recipe.json"});
}

TEST_F(WriteDocumentFile, NewRecipeFoldersTakeTheFirstFreeName) {
  const LibraryFiles files = files_of(recipes_root);
  const auto save_new = [&](std::string id, std::string name) {
    EXPECT_TRUE(write_recipe_file(files, testing::stored_recipe(std::move(id), 1, std::move(name)), std::nullopt));
  };
  // Spaces at the ends are dropped and each run of spaces and punctuation becomes one underscore,
  // giving `My_Recipe_Rev_B`. The next two names reduce to the same text, so they get `_2` and, as
  // a plain file holds `_3`, `_4`.
  save_new("recipe-1", "  My / Recipe: Rev B  ");
  save_new("recipe-2", "My Recipe Rev B");
  write_file(recipes_root / "My_Recipe_Rev_B_3", "a file takes the name too");
  save_new("recipe-3", "My_Recipe_Rev_B");
  fs::create_directory(recipes_root / "\u00C9T\u00C9");  // letter case is ignored, as on Windows
  save_new("recipe-4", "\u00E9t\u00E9");
  // `con` is a reserved device name on Windows, so the folder gets a trailing underscore.
  save_new("recipe-5", "con");
  EXPECT_EQ(list_names(recipes_root),
            (std::vector<std::string>{"My_Recipe_Rev_B", "My_Recipe_Rev_B_2", "My_Recipe_Rev_B_3", "My_Recipe_Rev_B_4",
                                      "con_", "\u00C9T\u00C9", "\u00E9t\u00E9_2"}));
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-3")), std::optional(recipes_root / "My_Recipe_Rev_B_4"));
}

TEST_F(WriteDocumentFile, NewRecipeFolderFailures) {
  const LibraryFiles files = files_of(recipes_root);
  fs::create_directories(recipes_root / "Full");
  // Together with plain `Full` this takes 1000 names, the suffixes running from 2 to 1000, after
  // which the save gives up instead of trying `_1001`.
  for (int n = 2; n <= 1000; ++n) fs::create_directory(recipes_root / ("Full_" + std::to_string(n)));
  auto full = write_recipe_file(files, testing::stored_recipe("recipe-1", 1, "Full"), std::nullopt);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), (model::CommandError{"recipe_directory_failed",
                                              "Unable to create a unique Recipe folder named "
                                              "'Full' in '" +
                                                  recipes_root.string() + "'."}));

  // This rule carries a path, so it is aimed at the new recipe's folder, and errno 28 shows that
  // the system's own reason reaches the message.
  faults.add_fault({FsOperation::mkdir, "/Fresh", 1, platform::FaultAction::fail, platform::io_error_from_errno(28)});
  auto refused = write_recipe_file(files, testing::stored_recipe("recipe-2", 1, "Fresh"), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (model::CommandError{"recipe_directory_failed",
                                                 "Unable to create directory '" + (recipes_root / "Fresh").string() +
                                                     "': No space left on device (os error 28)"}));

  const LibraryFiles elsewhere = files_of(temp.path() / "missing" / "recipes");
  // The root does not exist yet, so the first mkdir belongs to creating it, and the message names
  // the root instead of a recipe folder.
  faults.fail_at(FsOperation::mkdir, 1);
  auto no_root = write_recipe_file(elsewhere, testing::stored_recipe("recipe-3"), std::nullopt);
  ASSERT_FALSE(no_root);
  EXPECT_EQ(no_root.error(), (model::CommandError{"recipe_directory_failed",
                                                 "Unable to create recipe root directory '" +
                                                     (temp.path() / "missing" / "recipes").string() + "': " + kEio}));
}

TEST_F(WriteDocumentFile, AProjectIsWrittenToItsPlaceWithItsFolderMade) {
  const fs::path place = projects_root / "project-a" / "project.json";
  ASSERT_TRUE(write_project_file(files_of(projects_root), testing::stored_project("project-a"), place));
  EXPECT_EQ(read_file(place), testing::file_text(testing::stored_project("project-a")));

  // The first save had no document to stage. This one does, so its second rename is the publishing
  // one; the restore then succeeds and the first project text is still in place.
  faults.fail_at(FsOperation::rename, 2);
  auto written = write_project_file(files_of(projects_root), testing::stored_project("project-a", 2), place);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (model::CommandError{"project_replace_failed", "Unable to replace project file '" +
                                                                               place.string() + "': " + kEio + "."}));
  EXPECT_EQ(read_file(place), testing::file_text(testing::stored_project("project-a")));

  // As with recipes, the long notes move the write fault into serialising, and the message names
  // the project by its name, not its path.
  auto big = testing::stored_project("project-a", 2, "Big");
  big.draft.notes = std::string(20000, 'n');
  faults.fail_at(FsOperation::write, 1);
  auto serialised = write_project_file(files_of(projects_root), big, place);
  ASSERT_FALSE(serialised);
  EXPECT_EQ(serialised.error(), (model::CommandError{"project_json_write_failed",
                                                    "Unable to serialize project 'Big': " + std::string(kEio)}));
}

}  // namespace
}  // namespace kestrum::application
