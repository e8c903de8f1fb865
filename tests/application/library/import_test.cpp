// Importing a chosen file: the library's own file or a copy with the same content answers the
// library's document and writes nothing; other content under the same id is a conflict; a new
// id is written as it is; paths that name no file are refused before anything is read.
#include <map>

#include "application/library/import_document_file.hpp"
#include "application/library/library_fixture.hpp"
#include "application/library/read_document_file.hpp"
#include "json/write.hpp"

namespace kestrum::application {
namespace {

using testing::LibraryFixture;
using testing::stored_project;
using testing::stored_recipe;

// Adds a place outside the library roots, temp/usb, for the files a user would choose, and a way
// to compare the library before and after an import. The comparison is needed because an import
// that answers the library's document returns the same value whether or not it also wrote
// something.
class Import : public LibraryFixture {
 protected:
  // Each name gets its own folder under usb. A second call with the same name writes to the same
  // path, as the rounds of the conflict test do with "other".
  fs::path outside(const std::string& name, const std::string& text) {
    fs::create_directories(temp.path() / "usb" / name);
    write_file(temp.path() / "usb" / name / "recipe.json", text);
    return temp.path() / "usb" / name / "recipe.json";
  }
  // Every file of the library with its content, to tell that an import wrote nothing.
  std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The key is the full path and the value the whole text, so an added, removed, moved or
    // altered file makes two snapshots differ. Empty folders are not recorded. The root must
    // exist, because this form of the iterator throws on a missing folder.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files[entry.path().string()] = *read_file(entry.path());
    }
    return files;
  }
};

TEST_F(Import, ARecipeNewToTheLibraryIsWrittenAsItIs) {
  model::RecipeDocument recipe = stored_recipe("recipe-from-usb", 12, "From USB");
  recipe.draft.mode = model::RecipeMode::Draft;  // not normalised
  // Far from the fixture's clock of 1'700'000'123'000, so an import that stamped the current time
  // would fail the comparison below.
  recipe.updated_at_ms = 5;
  const fs::path chosen = outside("copy", testing::file_text(recipe));
  auto imported = import_recipe_file_into_library(*recipes, chosen.string());
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(*imported, recipe);
  // The folder comes from the recipe's name, "From USB" giving From_USB, and neither from its id
  // nor from the folder "copy" the file was chosen in.
  EXPECT_EQ(read_recipe_file(faults, recipes_root / "From_USB" / "recipe.json"), recipe);
  EXPECT_EQ(read_file(chosen), testing::file_text(recipe)) << "the chosen file is only read";

  // Taken after the first import, so it already holds From_USB. The second import finds the id
  // with equal content and must leave every file as it is.
  const auto before = snapshot(recipes_root);
  auto again = import_recipe_file_into_library(*recipes, chosen.string());
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, recipe);
  EXPECT_EQ(snapshot(recipes_root), before);
}

TEST_F(Import, TheLibrarysOwnFileOrTheSameContentAnswersTheLibraryCopy) {
  const model::RecipeDocument stored = stored_recipe("recipe-a", 3);
  const fs::path folder = put_recipe("Bracket_A", stored);
  // Edited by hand but still valid: the library's own file is accepted as it now is.
  model::RecipeDocument edited = stored;
  // The revision stays 3 while the notes change, so the file on disk is no longer what was first
  // put there. The answers below must equal the edited document, not the stored one.
  edited.draft.notes = "edited on disk";
  write_file(folder / "recipe.json", testing::file_text(edited));
  const auto before = snapshot(recipes_root);
  EXPECT_EQ(import_recipe_file_into_library(*recipes, (folder / "recipe.json").string()), edited);
  // The same file spelled with a detour through "..", which must give the same answer as the
  // direct path.
  EXPECT_EQ(import_recipe_file_into_library(*recipes, (folder / ".." / "Bracket_A" / "recipe.json").string()), edited);

  // A copy reformatted and with its members in another order is the same content.
  const std::string compact = json::to_compact_text(records::to_value(edited));  // keys in byte order, no layout
  // This text differs from the library's file byte for byte, so the match has to be made on the
  // parsed documents and not on the file text.
  EXPECT_EQ(import_recipe_file_into_library(*recipes, outside("same", compact).string()), edited);
  EXPECT_EQ(snapshot(recipes_root), before);
}

TEST_F(Import, OtherContentUnderALibraryIdIsAConflict) {
  const model::RecipeDocument stored = stored_recipe("recipe-a", 3);
  put_recipe("Bracket_A", stored);
  const auto before = snapshot(recipes_root);
  // Each change alters one field and leaves the id recipe-a: the revision from 3 to 4, the time by
  // one millisecond, or the name. The unary plus turns each lambda into a plain function pointer;
  // without it the three have different types and the braced list has no common element type.
  for (auto change :
       {+[](model::RecipeDocument& d) { d.revision = 4; }, +[](model::RecipeDocument& d) { d.updated_at_ms += 1; },
        +[](model::RecipeDocument& d) { d.draft.name = "Renamed"; }}) {
    model::RecipeDocument copy = stored;
    change(copy);
    auto refused = import_recipe_file_into_library(*recipes, outside("other", testing::file_text(copy)).string());
    ASSERT_FALSE(refused);
    // The message quotes the name in the chosen file, so the third round expects 'Renamed'
    // although the library's recipe is called 'Bracket A'.
    EXPECT_EQ(refused.error(), (model::CommandError{"recipe_import_conflict",
                                                   "Recipe '" + copy.draft.name +
                                                       "' already exists in the KESTRUM Studio library. The existing "
                                                       "Recipe was left unchanged."}));
  }
  EXPECT_EQ(snapshot(recipes_root), before);
}

TEST_F(Import, PathsAndFilesThatAreNoRecipeAreRefusedBeforeTheLibraryIsTouched) {
  fs::create_directories(temp.path() / "a folder");
  model::RecipeDocument dotted = stored_recipe("recipe.a");
  model::RecipeDocument invalid = stored_recipe("recipe-b");
  invalid.draft.name = " ";
  std::string version_two = testing::file_text(stored_recipe("recipe-c"));
  // The count 18 is the length of the text being replaced, from the opening quote to the digit 1,
  // so the rest of the file keeps its layout.
  version_two.replace(version_two.find("\"schemaVersion\": 1"), 18, "\"schemaVersion\": 2");
  // The length 6 is given because a string built from the bare literal would end at the NUL and
  // add nothing. The part before the NUL is an existing folder, and the part after it must not be
  // dropped silently.
  const std::string nul_path = (temp.path() / "a folder").string() + std::string("\0/../x", 6);
  const struct {
    const char* name;
    std::string path;
    const char* code;
  } cases[] = {
      {"a folder", (temp.path() / "a folder").string(), "recipe_import_not_file"},
      {"a missing path", (temp.path() / "missing.json").string(), "recipe_import_not_file"},
      {"an empty path", "", "recipe_import_not_file"},
      {"a path with a NUL byte", nul_path, "recipe_import_not_file"},
      {"schema version 2", outside("v2", version_two).string(), "recipe_schema_unsupported"},
      {"an id with a dot", outside("dot", testing::file_text(dotted)).string(), "recipe_id_invalid"},
      {"content that fails the gate", outside("blank", testing::file_text(invalid)).string(), "recipe_content_invalid"},
  };
  for (const auto& c : cases) {
    auto refused = import_recipe_file_into_library(*recipes, c.path);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().code, c.code) << c.name;
  }
  // The refusal quotes the path exactly as it was passed in.
  EXPECT_EQ(import_recipe_file_into_library(*recipes, (temp.path() / "a folder").string()).error().message,
            "Selected Recipe file '" + (temp.path() / "a folder").string() + "' is not a regular file.");
  // Even the root folder must be absent. The chosen files were written under usb, so a refused
  // import that had prepared the library would show here.
  EXPECT_FALSE(fs::exists(recipes_root)) << "nothing was written";
}

TEST_F(Import, AProjectNewToTheLibraryGoesToAFolderNamedByItsId) {
  model::ProjectDocument project = stored_project("project-usb", 6);
  project.draft.mode = model::ProjectMode::Basic;  // kept, not derived
  // Written by hand, because outside() names its file recipe.json.
  fs::create_directories(temp.path() / "usb");
  write_file(temp.path() / "usb" / "project.json", testing::file_text(project));
  auto imported = import_project_file_into_library(*projects, (temp.path() / "usb" / "project.json").string());
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(*imported, project);
  EXPECT_EQ(read_project_file(faults, projects_root / "project-usb" / "project.json"), project);

  // The library holds revision 6 under this id, so 7 in the chosen file makes it other content and
  // the import a conflict.
  project.revision = 7;
  write_file(temp.path() / "usb" / "project.json", testing::file_text(project));
  auto conflict = import_project_file_into_library(*projects, (temp.path() / "usb" / "project.json").string());
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(), (model::CommandError{"project_import_conflict",
                                                  "Project 'Housing' already exists in the KESTRUM Studio library. "
                                                  "The existing Project was left unchanged."}));
  EXPECT_EQ(import_project_file_into_library(*projects, "").error(),
            (model::CommandError{"project_import_not_file", "Selected Project file '' is not a regular file."}));
}

}  // namespace
}  // namespace kestrum::application
