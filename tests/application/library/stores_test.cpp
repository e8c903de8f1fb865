// The recipe and project stores and the load and save bodies over them: the listing (order,
// unreadable folders and their lines, what is left out), the revision protocol with its
// messages, saves racing on one revision, the id rule before any path, and where the project
// library differs (its place, its id check, its mode derived on load).
#include <algorithm>
#include <thread>

#include "application/library/library_fixture.hpp"
#include "application/library/project_documents.hpp"
#include "application/library/read_document_file.hpp"
#include "application/library/recipe_documents.hpp"
#include "domain/library/summarize_recipe.hpp"

namespace kestrum::application {
namespace {

using testing::LibraryFixture;
using testing::stored_project;
using testing::stored_recipe;

// Builds save requests for the two libraries. The tests save either through recipe_library and
// project_library, which choose id, revision and times, or straight through recipes and projects,
// which take a finished document and the revision expected on disk.
class Stores : public LibraryFixture {
 protected:
  model::RecipeSaveRequest new_recipe(std::string name = "Bracket A") {
    model::RecipeSaveRequest request;
    // Only the draft is taken, so the id "unused" and the revision 1 never reach the request. Its
    // own id and expected revision stay empty, which makes it a request for a new document.
    request.draft = stored_recipe("unused", 1, std::move(name)).draft;
    return request;
  }
  model::ProjectSaveRequest new_project(std::string name = "Housing") {
    model::ProjectSaveRequest request;
    request.draft = stored_project("unused", 1, std::move(name)).draft;
    return request;
  }
  // Gives the hex text of the n-th UUID the counting source hands out, so a test can state a
  // generated id in advance: the first document created has number 1.
  std::string uuid_hex(std::uint64_t n) { return platform::uuid_simple_hex(platform::SequenceUuidSource::nth(n)); }
};

TEST_F(Stores, AListIsNewestFirstThenByNameWithUnreadableFoldersMarked) {
  // A root that does not exist yet is an empty library and not an error.
  auto empty = recipes->list();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty()) << "no recipes root yet";

  auto at = [](std::string id, std::string name, std::uint64_t ms) {
    model::RecipeDocument recipe = stored_recipe(std::move(id), 1, std::move(name));
    recipe.updated_at_ms = ms;
    return recipe;
  };
  // Three recipes share the time 5, so their names decide: Alpha, alpha, beta. The order of the
  // folders would put beta first, and the one with time 9 comes before them all although its
  // folder is f4.
  put_recipe("f1", at("recipe-1", "beta", 5));
  put_recipe("f2", at("recipe-2", "Alpha", 5));
  put_recipe("f3", at("recipe-3", "alpha", 5));
  put_recipe("f4", at("recipe-4", "newest", 9));
  // The byte FF is not valid UTF-8. The folder must still be opened by its real name, while its
  // summary shows the replacement character in place of that byte.
  fs::create_directories(recipes_root / "broken \xFF");
  write_file(recipes_root / "broken \xFF" / "recipe.json", "{");
  // This folder without a document, the loose file in the root and the link to f4 are all left
  // out. A followed link would list recipe-4 twice, and the loose file with time 7 would come
  // second.
  fs::create_directories(recipes_root / "only-reference" / "reference");
  write_file(recipes_root / "loose.json", testing::file_text(at("recipe-5", "loose", 7)));
  fs::create_directory_symlink(recipes_root / "f4", recipes_root / "junction");

  auto listed = recipes->list();
  ASSERT_TRUE(listed) << listed.error().message;
  std::vector<std::string> ids;
  for (const auto& s : *listed) ids.push_back(s.recipe_id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"recipe-4", "recipe-2", "recipe-3", "recipe-1", "unreadable:broken \uFFFD"}));
  EXPECT_EQ(listed->back(), domain::unreadable_recipe_summary("broken \uFFFD"));
  const std::string file = (recipes_root / "broken \xFF" / "recipe.json").string();
  // One line for five skipped or unreadable entries would be wrong in no other way than this: only
  // the broken document is reported, and what is left out makes no line.
  ASSERT_EQ(reported().size(), 1u);
  EXPECT_TRUE(reported()[0].starts_with("Unreadable Recipe '" + shown(file) + "': Recipe file '")) << reported()[0];
}

// The listing reads a folder's document before any other look; each folder that does not
// read at once must still get the answer it gets from a look at the file first.
TEST_F(Stores, AListJudgesEachFolderWhoseDocumentDoesNotReadAtOnce) {
  put_recipe("a-plain", stored_recipe("recipe-1", 1, "plain"));
  // The name is right but it is a folder, so reading it fails. It counts as no document: it is
  // left out of the list and not reported.
  fs::create_directories(recipes_root / "b-folder-as-file" / "recipe.json");
  put_recipe("c-unreadable", stored_recipe("recipe-3", 1, "unreadable"));
  const fs::path saved = put_recipe("d-interrupted", stored_recipe("recipe-4", 1, "interrupted"));
  // Leaves the document only under a backup name, the stem, 32 characters and .bak, as a save cut
  // off halfway does. The list has to put it back before it can show recipe-4.
  fs::rename(saved / "recipe.json", saved / ("recipe." + std::string(32, 'a') + ".bak"));
  fs::create_directories(recipes_root / "e-empty");
  // Both the first and the second read of this file fail. With only the first failing, another
  // attempt would succeed and the folder would be listed as recipe-3.
  for (int nth = 1; nth <= 2; ++nth) {
    faults.add_fault({platform::FsOperation::read_file, "c-unreadable/recipe.json", nth, platform::FaultAction::fail,
                      platform::io_error_from_errno(13)});
  }

  auto listed = recipes->list();
  ASSERT_TRUE(listed) << listed.error().message;
  std::vector<std::string> ids;
  for (const auto& s : *listed) ids.push_back(s.recipe_id);
  // Sorted here because this test is about which folders appear, not about their order.
  std::ranges::sort(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"recipe-1", "recipe-4", "unreadable:c-unreadable"}));
  EXPECT_TRUE(fs::is_regular_file(saved / "recipe.json")) << "the interrupted save is recovered";
  const std::string file = (recipes_root / "c-unreadable" / "recipe.json").string();
  ASSERT_EQ(reported().size(), 1u);
  EXPECT_EQ(reported()[0], "Unreadable Recipe '" + file + "': Unable to open '" + file +
                               "': Permission denied (os error 13)");
}

TEST_F(Stores, AListFailsOnlyWhenTheRootOrOneOfItsEntriesCannotBeRead) {
  put_project("p", stored_project("project-1"));
  // The first reading of a directory is that of the root, and without it there is nothing to list,
  // so the whole call fails.
  faults.fail_at(platform::FsOperation::list_directory, 1);
  auto root = projects->list();
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(),
            (model::CommandError{"project_list_failed", "Unable to read project directory '" + projects_root.string() +
                                                           "': Input/output error (os error 5)"}));
  // An entry that cannot be looked at because of error 5 fails the list too, since leaving it out
  // would hide a project. Error 2 further down means that the entry no longer exists, which is no
  // failure.
  faults.add_fault(
      {platform::FsOperation::lstat, "/p", 1, platform::FaultAction::fail, platform::io_error_from_errno(5)});
  auto entry = projects->list();
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(),
            (model::CommandError{"project_list_failed", "Unable to read an entry in '" + projects_root.string() +
                                                           "': Input/output error (os error 5)"}));
  // An entry gone before it is looked at is only left out.
  faults.add_fault(
      {platform::FsOperation::lstat, "/p", 1, platform::FaultAction::fail, platform::io_error_from_errno(2)});
  auto gone = projects->list();
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->empty());
}

TEST_F(Stores, ARecipeIsCreatedSavedAtItsRevisionAndLoadedAsStored) {
  // The blanks around the name are trimmed before it is stored and before it names the folder,
  // which gives "Bracket A" and Bracket_A.
  model::RecipeSaveRequest request = new_recipe("  Bracket A  ");
  request.expected_revision = 7;  // means nothing without an id
  auto created = save_recipe_document(recipe_library, request);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(created->recipe_id, "recipe-" + uuid_hex(1));
  EXPECT_EQ(created->revision, 1u);
  EXPECT_EQ(created->created_at_ms, 1'700'000'123'000u);
  EXPECT_EQ(created->updated_at_ms, 1'700'000'123'000u);
  EXPECT_EQ(created->software_version, "1.0.4");
  EXPECT_EQ(created->draft.name, "Bracket A");
  // The returned document and the file must agree in every field, so the caller can use the answer
  // without loading it again.
  EXPECT_EQ(read_recipe_file(faults, recipes_root / "Bracket_A" / "recipe.json"), *created);

  // Moves the clock on by 876 seconds, so the second save shows which time it changes:
  // updated_at_ms follows the clock, created_at_ms keeps the first value.
  clock.set_wall_clock_ms(1'700'000'999'000);
  model::RecipeSaveRequest again{created->recipe_id, 1, created->draft};
  again.draft.notes = "second";
  auto saved = save_recipe_document(recipe_library, again);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->revision, 2u);
  EXPECT_EQ(saved->created_at_ms, 1'700'000'123'000u);
  EXPECT_EQ(saved->updated_at_ms, 1'700'000'999'000u);
  EXPECT_EQ(load_recipe_document(recipe_library, created->recipe_id), *saved);
  EXPECT_EQ(list_names(recipes_root), std::vector<std::string>{"Bracket_A"}) << "a save never moves a recipe";
}

TEST_F(Stores, RecipeSaveAndLoadRefusals) {
  put_recipe("Bracket_A", stored_recipe("recipe-a", 3));
  // The request expects revision 2 while the file holds 3. The message names the expected one
  // first.
  const auto conflict = "Recipe 'recipe-a' changed from revision 2 to 3. Reload it before saving.";
  const struct {
    const char* name;
    std::optional<std::string> id;
    std::optional<std::uint64_t> expected;
    model::CommandError error;
  } cases[] = {
      {"an empty id", "", 3, {"recipe_id_invalid", "Recipe id contains unsupported characters."}},
      {"an id with a dot", "recipe.a", 3, {"recipe_id_invalid", "Recipe id contains unsupported characters."}},
      {"an id of 97 characters",
       std::string(97, 'r'),
       3,
       {"recipe_id_invalid", "Recipe id contains unsupported characters."}},
      {"no revision",
       "recipe-a",
       std::nullopt,
       {"recipe_revision_required", "Saving an existing recipe requires its current revision."}},
      {"an old revision", "recipe-a", 2, {"recipe_revision_conflict", conflict}},
      {"an id found nowhere",
       "recipe-b",
       1,
       {"recipe_not_found", "Recipe 'recipe-b' does not exist in the managed library."}},
  };
  for (const auto& c : cases) {
    // The draft itself is valid and the same in each case, so a refusal can only come from the id
    // or the revision.
    model::RecipeSaveRequest request = new_recipe();
    request.recipe_id = c.id;
    request.expected_revision = c.expected;
    auto saved = save_recipe_document(recipe_library, request);
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error(), c.error) << c.name;
  }
  EXPECT_EQ(list_names(recipes_root), std::vector<std::string>{"Bracket_A"});
  // Compared as text, so that even a rewrite with the same content in another layout would show.
  EXPECT_EQ(read_file(recipes_root / "Bracket_A" / "recipe.json"), testing::file_text(stored_recipe("recipe-a", 3)));

  auto found_nowhere = load_recipe_document(recipe_library, "recipe-b");
  EXPECT_EQ(found_nowhere.error().code, "recipe_not_found");
  // An id of 96 characters passes the id rule and is merely not found, while the case with 97
  // above is refused, so the limit lies exactly between them.
  EXPECT_EQ(load_recipe_document(recipe_library, std::string(96, 'r')).error().code, "recipe_not_found");
  EXPECT_EQ(load_recipe_document(recipe_library, "a/b").error().code, "recipe_id_invalid");
}

TEST_F(Stores, TheStoreDecidesAgainUnderItsLock) {
  put_recipe("Bracket_A", stored_recipe("recipe-a", 3));
  // Without an expected revision the store is asked to create, so an id that is already there is
  // refused, even though the document carries the next revision, 4.
  EXPECT_EQ(recipes->save(stored_recipe("recipe-a", 4), std::nullopt).error(),
            (model::CommandError{"recipe_already_exists", "Recipe 'recipe-a' already exists."}));
  EXPECT_EQ(
      recipes->save(stored_recipe("recipe-b", 2), 1).error(),
      (model::CommandError{"recipe_revision_conflict", "Recipe 'recipe-b' no longer exists. Reload the recipe list."}));
  // The file holds revision 3 and the call expects 2. The expected revision decides here, not the
  // one in the document, which equals the stored one.
  EXPECT_EQ(recipes->save(stored_recipe("recipe-a", 3), 2).error().code, "recipe_revision_conflict");
}

TEST_F(Stores, TheLargestRevisionIsSavedAgainAtTheSameRevision) {
  // One more would wrap around to 0 in an unsigned 64-bit number. The save therefore succeeds but
  // keeps the largest value.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  put_recipe("Bracket_A", stored_recipe("recipe-a", kMax));
  model::RecipeSaveRequest request{"recipe-a", kMax, stored_recipe("recipe-a").draft};
  auto saved = save_recipe_document(recipe_library, request);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->revision, kMax);
}

TEST_F(Stores, OfTwoSavesOfOneRevisionExactlyOneLands) {
  auto created = save_recipe_document(recipe_library, new_recipe());
  ASSERT_TRUE(created);
  // Each round lets exactly one save through and raises the revision by one, so 20 rounds after
  // the creation at 1 end at 21.
  for (int round = 0; round < 20; ++round) {
    const model::RecipeSaveRequest request{created->recipe_id, created->revision, created->draft};
    // Each thread writes only its own element and both are read after the joins, so they need no
    // lock. The request is shared but only read.
    std::expected<model::RecipeDocument, model::CommandError> outcomes[2];
    std::thread first([&] { outcomes[0] = save_recipe_document(recipe_library, request); });
    std::thread second([&] { outcomes[1] = save_recipe_document(recipe_library, request); });
    // Both threads are joined before the first assertion, because a failed one returns from the
    // test, and destroying a thread that is still joinable ends the program.
    first.join();
    second.join();
    ASSERT_NE(outcomes[0].has_value(), outcomes[1].has_value()) << "round " << round;
    const auto& won = outcomes[0] ? outcomes[0] : outcomes[1];
    const auto& lost = outcomes[0] ? outcomes[1] : outcomes[0];
    // The losing save gets the same message whether it finds the new revision on its first look or
    // only under the store's lock. In the first round it says from revision 1 to 2.
    EXPECT_EQ(lost.error(),
              (model::CommandError{"recipe_revision_conflict",
                                  "Recipe '" + created->recipe_id + "' changed from revision " +
                                      std::to_string(created->revision) + " to " +
                                      std::to_string(created->revision + 1) + ". Reload it before saving."}));
    // The next round has to start from the revision that won; with the old one both of its saves
    // would be refused.
    created = *won;
  }
  EXPECT_EQ(load_recipe_document(recipe_library, created->recipe_id)->revision, 21u);
}

// A save of a stored document finds it with one scan of the root and reads it once, so a
// folder that cannot be repaired is reported once, not once for the load and once for the write.
TEST_F(Stores, ASaveOfAStoredDocumentScansTheLibraryOnce) {
  // Makes a folder with two backups and no document. One backup could be put back, but with two
  // the folder cannot be repaired, so a scan that passes it reports a line. The stem of the file
  // name gives recipe or project.
  const auto doubled = [&](const fs::path& root, const char* file) {
    const std::string stem = fs::path(file).stem().string();
    fs::create_directories(root / "Doubled");
    write_file(root / "Doubled" / (stem + "." + std::string(32, 'a') + ".bak"), "older");
    write_file(root / "Doubled" / (stem + "." + std::string(32, 'b') + ".bak"), "older");
  };
  // Counts only the listings of the root itself; those of the folders below it have other paths.
  const auto root_listings = [&](const fs::path& root) {
    const auto listed = faults.paths_of(platform::FsOperation::list_directory);
    return std::count(listed.begin(), listed.end(), root);
  };

  // Scanned after the damaged folder.
  put_recipe("Zed", stored_recipe("recipe-a", 1));
  // "Doubled" sorts before "Zed", so the scan meets the damaged folder before it finds the
  // document. Each further scan would add a second line.
  doubled(recipes_root, "recipe.json");
  // Drops the calls logged so far, so the counts below belong to the save alone.
  faults.clear_log();
  auto recipe = save_recipe_document(recipe_library, {"recipe-a", 1, stored_recipe("recipe-a").draft});
  ASSERT_TRUE(recipe) << recipe.error().message;
  EXPECT_EQ(recipe->revision, 2u);
  EXPECT_EQ(root_listings(recipes_root), 1);
  EXPECT_EQ(reported().size(), 1u);

  // Starts the count again for the projects. The lock is not taken because this test has no second
  // thread.
  lines.clear();
  // The project lies in Zed and not in a folder named by its id, so the save has to scan for it.
  put_project("Zed", stored_project("project-a", 1));
  doubled(projects_root, "project.json");
  faults.clear_log();
  auto project = save_project_document(project_library, {"project-a", 1, stored_project("project-a").draft});
  ASSERT_TRUE(project) << project.error().message;
  EXPECT_EQ(project->revision, 2u);
  EXPECT_EQ(root_listings(projects_root), 1);
  EXPECT_EQ(reported().size(), 1u);
}

// A load of the last folder a scan reaches reads every document file once, the found one
// included, and looks at no scanned file besides reading it.
TEST_F(Stores, ALoadReadsEachScannedFileOnce) {
  for (const char* folder : {"A", "B", "C"}) put_recipe(folder, stored_recipe(std::string("recipe-") + folder));
  faults.clear_log();
  auto loaded = load_recipe_document(recipe_library, "recipe-C");
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, stored_recipe("recipe-C"));
  std::vector<fs::path> expected;
  for (const char* folder : {"A", "B", "C"}) expected.push_back(recipes_root / folder / "recipe.json");
  // The order is compared too: the folders are scanned by name, and C, the one that matches, is
  // not read a second time after it is found.
  EXPECT_EQ(faults.paths_of(platform::FsOperation::read_file), expected);
  EXPECT_TRUE(faults.paths_of(platform::FsOperation::stat) == std::vector<fs::path>{recipes_root});
}

TEST_F(Stores, StoredContentThatFailsTheGateIsRefusedOnLoadAndOnSaveByItsOwnCode) {
  model::RecipeDocument recipe = stored_recipe("recipe-a");
  // One character over the limit of 120. put_recipe writes the file directly, so the document gets
  // to disk without the check a save would make.
  recipe.draft.name = std::string(121, 'x');
  put_recipe("Long", recipe);
  EXPECT_EQ(load_recipe_document(recipe_library, "recipe-a").error(),
            (model::CommandError{"recipe_content_invalid", "Recipe name must be 120 characters or fewer."}));
  model::RecipeSaveRequest request{"recipe-a", 1, recipe.draft};
  // The draft in the request has the same long name, and the save answers with the code for that
  // draft and not with the one for unreadable stored content.
  EXPECT_EQ(save_recipe_document(recipe_library, request).error().code, "recipe_name_too_long");
}

TEST_F(Stores, AProjectLivesWhereItsFileIsOrInAFolderNamedByItsId) {
  auto created = save_project_document(project_library, new_project(" Housing "));
  ASSERT_TRUE(created) << created.error().message;
  const std::string id = "project-" + uuid_hex(1);
  EXPECT_EQ(created->project_id, id);
  EXPECT_EQ(created->draft.name, "Housing");
  // Only the name is trimmed; the notes keep their leading and trailing blanks.
  EXPECT_EQ(created->draft.notes, "  kept as written  ");
  EXPECT_EQ(read_project_file(faults, projects_root / id / "project.json"), *created);

  // No file holds this id, and the message then names the place where the project would be, in the
  // folder with its id.
  auto nowhere = load_project_document(project_library, "project-b");
  EXPECT_EQ(nowhere.error(),
            (model::CommandError{
                "project_not_found",
                "Project file '" + (projects_root / "project-b" / "project.json").string() + "' does not exist."}));
  // The folder name says nothing about the project here, so it is found by the id inside its file.
  put_project("elsewhere", stored_project("project-c", 4));
  EXPECT_EQ(load_project_document(project_library, "project-c")->revision, 4u);
}

TEST_F(Stores, AnotherProjectsFileInTheIdFolderIsNeitherLoadedNorOverwritten) {
  const model::ProjectDocument other = stored_project("project-other", 2);
  put_project("project-a", other);
  const model::CommandError mismatch{"project_not_found",
                                    "The selected Project ID does not match its saved file. Reload the Project list."};
  EXPECT_EQ(load_project_document(project_library, "project-a").error(), mismatch);
  // Revision 2 is also the revision of the other project in that folder. A check of the revision
  // alone would pass and overwrite it, so the ids have to be compared as well.
  model::ProjectSaveRequest request{"project-a", 2, stored_project("project-a").draft};
  EXPECT_EQ(save_project_document(project_library, request).error(), mismatch);
  // The store makes the same comparison itself, for a caller that does not load first.
  EXPECT_EQ(projects->save(stored_project("project-a", 3), 2).error(), mismatch);
  EXPECT_EQ(read_file(projects_root / "project-a" / "project.json"), testing::file_text(other));
}

TEST_F(Stores, AProjectsModeIsDerivedOnLoadWhileTheListShowsTheStoredOne) {
  model::ProjectDocument project = stored_project("project-a");
  project.draft.mode = model::ProjectMode::Basic;  // it has ROIs and measurements: "mixed"
  put_project("project-a", project);
  EXPECT_EQ(load_project_document(project_library, "project-a")->draft.mode, model::ProjectMode::Mixed);
  // The list takes the mode from the file without deriving it, and the load before it has not
  // rewritten that file.
  EXPECT_EQ(projects->list()->at(0).mode, model::ProjectMode::Basic);

  model::ProjectSaveRequest only_auto = new_project();
  only_auto.draft.rois.clear();
  only_auto.draft.alignment.enabled = false;
  only_auto.draft.calibration.reset();
  only_auto.draft.manual_measurements.clear();
  // With the regions, alignment, calibration and manual measurements taken out, this flag alone
  // must be enough for the mode Measurement, and the save derives it too.
  only_auto.draft.has_auto_measurement = true;
  EXPECT_EQ(save_project_document(project_library, only_auto)->draft.mode, model::ProjectMode::Measurement);
}

TEST_F(Stores, ProjectSaveRefusals) {
  put_project("project-a", stored_project("project-a", 3));
  // One request is used for the first three refusals and changed step by step: no revision, then 1
  // against the stored 3, then an id that is no plain name.
  model::ProjectSaveRequest request = new_project();
  request.project_id = "project-a";
  EXPECT_EQ(
      save_project_document(project_library, request).error(),
      (model::CommandError{"project_revision_required", "Saving an existing project requires its current revision."}));
  request.expected_revision = 1;
  EXPECT_EQ(save_project_document(project_library, request).error(),
            (model::CommandError{"project_revision_conflict",
                                "Project 'project-a' changed from revision 1 to 3. Reload it before saving."}));
  // Joined to the projects root this id would lead out of it, so it is refused by its characters
  // before a path is made from it.
  request.project_id = "../project-a";
  EXPECT_EQ(save_project_document(project_library, request).error().code, "project_id_invalid");
  EXPECT_EQ(projects->save(stored_project("project-a", 4), std::nullopt).error(),
            (model::CommandError{"project_already_exists", "Project 'project-a' already exists."}));
  // An expected revision for an id that is not there means the project has gone since it was
  // loaded, so the store refuses and does not create it anew.
  EXPECT_EQ(projects->save(stored_project("project-z", 4), 3).error(),
            (model::CommandError{"project_revision_conflict",
                                "Project 'project-z' no longer exists. Reload the project list."}));
  // Trimming leaves nothing of the three blanks, so the name counts as missing.
  model::ProjectSaveRequest blank = new_project("   ");
  EXPECT_EQ(save_project_document(project_library, blank).error().code, "project_name_required");
}

}  // namespace
}  // namespace kestrum::application
