// Documents that name a reference: a save places the portable copy in the document's folder,
// a load puts back a global file that went missing, an import brings the copy along, and a
// save whose global files are gone fails before its document file is touched.
#include "application/library/import_document_file.hpp"
#include "application/library/library_fixture.hpp"
#include "application/library/project_documents.hpp"
#include "application/library/recipe_documents.hpp"
#include "application/references/create_reference_asset.hpp"
#include "application/references/file_reference_store.hpp"
#include "camera_backend/jpeg/forged_jpeg.hpp"

namespace kestrum::application {
namespace {

// One size for the capture, the generated JPEG and the draft, so that the picture and what the
// documents say about it agree.
constexpr model::Size kFrame{64, 48};

// Creates a real reference asset before each test and offers a recipe store that knows where the
// global references are. The inherited recipes store has the same recipes root but is built
// without the references root, so these tests go through recipe_store and referenced_recipes
// instead.
class LibraryReferences : public testing::LibraryFixture {
 protected:
  void SetUp() override {
    // The store is needed only to create the asset and may go out of scope: the files stay on
    // disk, and later steps reach them through references_root. A fatal failure in here keeps the
    // test body from running.
    FileReferenceStore references(references_root, platform::DurablePorts{faults, uuids}, clock);
    const ReferenceCapture capture{"Synthetic camera", "64 x 48", {{"a", "A", {2, 3, 10, 8}, false}}, kFrame.width,
                                   kFrame.height, kestrum::testing::gradient_jpeg(kFrame.width, kFrame.height)};
    auto created = create_reference_asset(capture, references);
    ASSERT_TRUE(created) << created.error().message;
    reference = *created;
    // The path is taken from the asset's own record, so the tests do not depend on how the
    // references folder is laid out.
    raw = references_root / reference.raw_image_relative_path;
  }

  LibraryFiles with_references(const fs::path& root) {
    LibraryFiles files = files_of(root);
    files.references_root = references_root;
    return files;
  }

  // The region and the frame size repeat those of the capture in SetUp, so the draft fits the
  // reference it names.
  model::RecipeDraft recipe_draft() {
    model::RecipeDraft draft;
    draft.name = "With reference";
    draft.capture = {true, "64 x 48", kFrame};
    draft.inspection.enabled = true;
    draft.inspection.rois = {{"a", "A", {2, 3, 10, 8}, false}};
    draft.inspection.reference = reference;
    return draft;
  }

  // Must be declared before recipe_store, whose initialiser reads it through with_references:
  // members are built in the order of their declaration. The inherited root, ports and UUID source
  // exist by then.
  fs::path references_root = temp.path() / "references";
  model::ReferenceAsset reference;
  fs::path raw;
  std::shared_ptr<FileRecipeStore> recipe_store = std::make_shared<FileRecipeStore>(with_references(recipes_root));
  RecipeLibrary referenced_recipes{"1.0.4", recipe_store, &clock, &uuids};
};

TEST_F(LibraryReferences, ASaveCopiesTheReferenceAndALoadPutsBackAMissingGlobalFile) {
  // No id and no expected revision means a new recipe, stored in a folder named after "With
  // reference".
  auto saved = save_recipe_document(referenced_recipes, {std::nullopt, std::nullopt, recipe_draft()});
  ASSERT_TRUE(saved) << saved.error().message;
  const fs::path folder = recipes_root / "With_reference";
  // The whole list is compared, so a temporary or set-aside entry left in the folder would fail
  // the test.
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{"recipe.json", "reference"}));
  EXPECT_EQ(read_file(folder / "reference" / "reference_raw.jpg"), read_file(raw));

  // Read before the file is removed, to compare the restored file by its bytes and not only by its
  // presence.
  const auto original = read_file(raw);
  fs::remove(raw);
  auto loaded = load_recipe_document(referenced_recipes, saved->recipe_id);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, *saved);
  EXPECT_EQ(read_file(raw), original);

  // A second save leaves one copy and no set-aside one.
  auto again = save_recipe_document(referenced_recipes, {saved->recipe_id, saved->revision, saved->draft});
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{"recipe.json", "reference"}));
}

TEST_F(LibraryReferences, ASaveWhoseGlobalFilesAreGoneFailsBeforeTheDocument) {
  auto saved = save_recipe_document(referenced_recipes, {std::nullopt, std::nullopt, recipe_draft()});
  ASSERT_TRUE(saved);
  const fs::path folder = recipes_root / "With_reference";
  const auto before = read_file(folder / "recipe.json");
  // Only the global files go; the portable copy in the recipe's folder stays.
  fs::remove_all(references_root / reference.id);
  // Straight to the store: a load first would restore the files from the portable copy.
  model::RecipeDocument next = *saved;
  // The document carries the new revision 2 and the call names 1 as the stored one. The revision
  // check therefore passes, and the refusal comes from placing the reference.
  next.revision = 2;
  auto refused = recipe_store->save(next, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "recipe_reference_mirror_failed");
  EXPECT_EQ(read_file(folder / "recipe.json"), before);
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{"recipe.json", "reference"}));
}

TEST_F(LibraryReferences, AnImportBringsThePortableCopyAlong) {
  auto saved = save_recipe_document(referenced_recipes, {std::nullopt, std::nullopt, recipe_draft()});
  ASSERT_TRUE(saved);
  // Another station's copy of the folder, under another id, while the global files are gone.
  const fs::path usb = temp.path() / "usb";
  // The copy takes the reference folder along with recipe.json. Only the document is rewritten
  // below, so the foreign recipe still names the same asset.
  fs::copy(recipes_root / "With_reference", usb, fs::copy_options::recursive);
  model::RecipeDocument foreign = *saved;
  // With the saved recipe's id and another name this would be a conflict and not a new recipe.
  foreign.recipe_id = "recipe-foreign";
  foreign.draft.name = "Foreign";
  write_file(usb / "recipe.json", testing::file_text(foreign));
  const auto original = read_file(raw);
  fs::remove_all(references_root / reference.id);

  auto imported = import_recipe_file_into_library(*recipe_store, (usb / "recipe.json").string());
  ASSERT_TRUE(imported) << imported.error().message;
  // The import has two effects on the picture: the global file is back at its old path, and the
  // new folder Foreign has its own portable copy.
  EXPECT_EQ(read_file(raw), original);
  EXPECT_EQ(read_file(recipes_root / "Foreign" / "reference" / "reference_raw.jpg"), original);
}

TEST_F(LibraryReferences, AProjectKeepsItsCopyInTheFolderNamedByItsId) {
  // Built here because the fixture prepares only a recipe store with the references root.
  auto projects_with = std::make_shared<FileProjectStore>(with_references(projects_root));
  ProjectLibrary library{projects_with, &clock, &uuids};
  model::ProjectDraft draft;
  draft.name = "Referenced";
  draft.frame_size = kFrame;
  draft.rois = {{"a", "A", {2, 3, 10, 8}, false}};
  draft.reference = reference;
  draft.reference_comparison.difference_threshold_percent = 5;
  auto saved = save_project_document(library, {std::nullopt, std::nullopt, draft});
  ASSERT_TRUE(saved) << saved.error().message;
  // The folder has the generated id as its name, not "Referenced", and the reference lies beside
  // the document as it does for a recipe.
  EXPECT_EQ(list_names(projects_root / saved->project_id), (std::vector<std::string>{"project.json", "reference"}));
  fs::remove(raw);
  auto loaded = load_project_document(library, saved->project_id);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_TRUE(fs::exists(raw));
}

}  // namespace
}  // namespace kestrum::application
