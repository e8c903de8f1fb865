// Reading document files and finding a document's folder: the schema gate and the reader's
// codes, the id peek, the repair of an interrupted save, and the lookups' order (the id folder
// first, then every folder by name), with damaged, doubled and linked folders.
#include <unistd.h>

#include <random>

#include "application/library/find_project_folder.hpp"
#include "application/library/find_recipe_folder.hpp"
#include "application/library/library_fixture.hpp"
#include "application/library/peek_recipe_id.hpp"
#include "application/library/read_document_file.hpp"
#include "json/parse.hpp"
#include "support/seeded_json_edits.hpp"

namespace kestrum::application {
namespace {

using testing::LibraryFixture;

// Adds nothing of its own: the tests rely on the fixture's temp folder, its recipes_root and
// projects_root, and its faults object, through which file operations can be made to fail.
class DocumentFiles : public LibraryFixture {};

// The valid recipe's text with its schemaVersion member replaced.
std::string with_version(const std::string& version) {
  // Starting from a valid stored recipe leaves the version as the only thing a case changes.
  std::string text = testing::file_text(testing::stored_recipe("recipe-a"));
  const std::string member = "\"schemaVersion\": 1";
  // The version goes in as raw JSON, so a caller wanting a string must pass the quotes too. If the
  // stored text ever spelled the member differently, find would give npos and replace would throw
  // std::out_of_range instead of yielding an unchanged text.
  text.replace(text.find(member), member.size(), "\"schemaVersion\": " + version);
  return text;
}

// The array and the object with only a recipeId lack nearly everything a recipe needs, yet the
// version message is expected for them, which shows that the gate answers before the record is
// looked at.
TEST_F(DocumentFiles, ReadingPassesTheVersionGateBeforeTheRecord) {
  const fs::path file = temp.path() / "recipe.json";
  const std::string shown = file.string();
  // Despite the word numeric, 1.0 and -1 get this message too. A plain 0 passes this step and is
  // turned down as an unsupported version instead.
  const std::string no_version = "Recipe file '" + shown + "' does not declare a numeric schemaVersion.";
  const struct {
    std::string text;
    const char* code;  // nullptr: read
    std::string message;
  } cases[] = {
      {with_version("1"), nullptr, ""},
      {with_version("1.0"), "recipe_json_invalid", no_version},
      {with_version("-1"), "recipe_json_invalid", no_version},
      {with_version("\"1\""), "recipe_json_invalid", no_version},
      {with_version("null"), "recipe_json_invalid", no_version},
      {"[1]", "recipe_json_invalid", no_version},
      {"{\"recipeId\": \"a\"}", "recipe_json_invalid", no_version},
      {with_version("2"), "recipe_schema_unsupported",
       "Recipe file '" + shown +
           "' uses schema version 2, but this application supports version 1. The file was left unchanged."},
      {with_version("0"), "recipe_schema_unsupported",
       "Recipe file '" + shown +
           "' uses schema version 0, but this application supports version 1. The file was left unchanged."},
  };
  for (const auto& c : cases) {
    write_file(file, c.text);
    auto read = read_recipe_file(faults, file);
    if (c.code == nullptr) {
      // The streamed parts are evaluated only when the expectation fails, so error() is not asked
      // of a successful read.
      EXPECT_TRUE(read) << c.text.substr(0, 40) << ": " << read.error().message;
      continue;
    }
    ASSERT_FALSE(read) << c.text.substr(0, 40);
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_EQ(read.error().message, c.message);
  }
}

TEST_F(DocumentFiles, ReadingAnswersNotFoundOnlyForAMissingFile) {
  const fs::path file = temp.path() / "recipe.json";
  const struct {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, which is why the path is
    // handed in as an argument.
    void (*make)(const fs::path&);
    const char* code;
    std::string message_start;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "recipe_not_found", "Recipe file '"},
      {"empty", [](const fs::path& f) { write_file(f, ""); }, "recipe_json_invalid", "Recipe file '"},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "recipe_read_failed", "Unable to open '"},
      {"no recipeId", [](const fs::path& f) { write_file(f, R"({"schemaVersion": 1, "revision": 1})"); },
       "recipe_json_invalid", "Recipe file '"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left behind. After the folder case a directory stands at this
    // path, and the next case could not write a file there.
    fs::remove_all(file);
    c.make(file);
    auto read = read_recipe_file(faults, file);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().code, c.code) << c.name;
    // Each message_start ends with the opening quote, so the path and the closing quote complete
    // it. Only the start is compared; the detail that follows stays free to change.
    EXPECT_TRUE(read.error().message.starts_with(c.message_start + file.string() + "'")) << read.error().message;
  }
  // The version is present, so the project reader gets past that point and fails on the missing
  // rest of the record, with the project's own code and wording.
  write_file(file, R"({"schemaVersion": 1})");
  auto project = read_project_file(faults, file);
  ASSERT_FALSE(project);
  EXPECT_EQ(project.error().code, "project_json_invalid");
  EXPECT_TRUE(project.error().message.starts_with("Project file '" + file.string() + "' is invalid: "))
      << project.error().message;
}

// The peek has no version gate: a file of version 7 still gives its id. Of two top-level ids the
// last counts, and text after the closing brace voids an id already seen, so the whole text has to
// be gone through.
TEST_F(DocumentFiles, PeekingGivesOnlyATopLevelStringId) {
  const fs::path file = temp.path() / "recipe.json";
  const struct {
    std::string text;
    std::optional<std::string> id;
  } cases[] = {
      {R"({"recipeId": "recipe-a", "schemaVersion": 7})", "recipe-a"},
      {R"({"recipeId": "a", "recipeId": "b"})", "b"},
      {R"({"recipeId": 5})", std::nullopt},
      {R"({"draft": {"recipeId": "inner"}})", std::nullopt},
      {R"(["recipeId"])", std::nullopt},
      {R"({"recipeId": "a"} trailing)", std::nullopt},
  };
  for (const auto& c : cases) {
    write_file(file, c.text);
    EXPECT_EQ(peek_recipe_id(faults, file), c.id) << c.text;
  }
  // A missing file gives no id, just like a damaged one; the caller cannot tell the two apart from
  // this result.
  EXPECT_EQ(peek_recipe_id(faults, temp.path() / "missing.json"), std::nullopt);
}

// The id a parsed value of the text gives: the top-level object's last "recipeId", if a string.
std::optional<std::string> id_through_value(std::string_view text) {
  // This is the yardstick for the peek: a flaw anywhere in the text fails the parse and so gives
  // no id, however early the id stood.
  auto value = json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  const json::Value* id = value->as_object().find("recipeId");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  // The id is copied into the result, because the pointer leads into value, which is gone after
  // the return.
  return id->as_string();
}

// Seeded edits of a saved recipe (bytes replaced, dropped, doubled; ids repeated at any
// depth): the peek gives what the parsed value gives, for text that parses and text that not.
TEST_F(DocumentFiles, PeekingAnEditedFileGivesWhatItsParsedValueGives) {
  const std::string base = testing::file_text(testing::stored_recipe("recipe-a"));
  // Each snippet ends in a comma so that it can stand in front of another member. They cover a
  // different id, an id that is no string, an id written as an escape (it reads as A), and a
  // number beyond the range of a double.
  const std::string members[] = {R"("recipeId": "recipe-b", )", R"("recipeId": 5, )", R"("recipeId": "\u0041", )",
                                 R"("x": 1e999, )"};
  // With a fixed seed the generator yields the same numbers on each run, so a text that fails
  // comes up again.
  std::mt19937 random(20261227);
  int found = 0;
  constexpr int kTexts = 3000;
  for (int n = 0; n < kTexts; ++n) {
    const std::string text = test_support::edit_json_text(base, random, members);
    const auto peeked = peek_recipe_id_in_text(text);
    EXPECT_EQ(peeked, id_through_value(text)) << text;
    found += peeked.has_value();
  }
  // Comparing nothing with nothing would pass without proving much. So more than 150 of the 3000
  // texts must give an id, and the next check wants at least one that gives none.
  EXPECT_GT(found, kTexts / 20);
  EXPECT_LT(found, kTexts);
}

// Texts at the edges of what the peek settles in its quick pass (escapes, non-ASCII, long
// numbers, exponents, deep nesting, flaws at the very end), each beside its parsed value.
TEST_F(DocumentFiles, PeekingAgreesWithTheParsedValueAtTheEdgesOfPlainText) {
  // A double reaches to about 1.8e308: 299 digits still fit, 400 do not. The longer digits are
  // also used behind "0.", where the value is small and only the text is long.
  const std::string long_number(299, '7'), longer_number(400, '7');
  // Raw literals pass backslash escapes on to the JSON reader untouched, while texts that need
  // real bytes use ordinary literals so that \x is turned into the byte. In those, a hex digit
  // right after the escape would be read as part of it.
  const std::string texts[] = {
      R"({"recipeId": "plain-id-of-some-length", "n": [1, -2, 0.5, -0.25, 0, true, false, null, {}, []]})",
      R"({"recipeId": "tab\tinside"})",
      R"({"recipeId": "quote\"d"})",
      R"({"recipeId": "\u0041"})",
      R"({"recipe\u0049d": "escaped-key"})",
      R"({"recipe\/Id": "x", "recipeId": "y"})",
      R"({"recipeId": "y", "recipe\/Id": "x"})",
      "{\"recipeId\": \"\xE6\xB5\x8B\xE8\xAF\x95\"}",
      "{\"recipeId\": \"bad\xC3\"}",
      "{\"recipeId\": \"bad\xED\xA0\x80\"}",
      "{\"recipeId\": \"ctl\x01\"}",
      "\xEF\xBB\xBF{\"recipeId\": \"bom\"}",
      R"({"recipeId": "a", "x": 1e5})",
      R"({"recipeId": "a", "x": 1e999})",
      R"({"recipeId": "a", "x": -1E-999})",
      "{\"recipeId\": \"a\", \"x\": " + long_number + "}",
      "{\"recipeId\": \"a\", \"x\": " + longer_number + "}",
      "{\"recipeId\": \"a\", \"x\": 0." + longer_number + "}",
      "{\"recipeId\": \"a\", \"x\": " + std::string(70, '[') + std::string(70, ']') + "}",
      "{\"recipeId\": \"a\", \"x\": " + std::string(130, '[') + std::string(130, ']') + "}",
      R"({"recipeId": "a", "x": 01})",
      R"({"recipeId": "a", "x": 1.})",
      R"({"recipeId": "a", "x": -})",
      R"({"recipeId": "a", "x": [1,]})",
      R"({"recipeId": "a",})",
      R"({"recipeId": "a" "b": 1})",
      R"({"recipeId": "a", "x": tru})",
      R"({"recipeId": "a", "x": nul)",
      std::string(R"({"recipeId": "a"})") + "\n\r\t  ",
      R"({"recipeId": "a"}})",
      R"({"recipeId": "a")",
      R"({"recipeId": "a)",
      R"({"recipeId": "a", "recipeId": [1]})",
      R"({"recipeId": "a", "recipeId": "b\\"})",
      "{\"recipeId\":\"" + std::string(40, 'z') + "\\\\\"}",
      R"(  {  "recipeId"  :  "spaced"  }  )",
      "",
      "{",
  };
  for (const std::string& text : texts) {
    // No answers are listed in the table, so a new text needs only a line there; the parsed value
    // supplies what is expected.
    EXPECT_EQ(peek_recipe_id_in_text(text), id_through_value(text)) << text;
  }
}

TEST_F(DocumentFiles, RecipeLookupTakesTheIdFolderFirstThenTheFirstFolderByName) {
  const LibraryFiles files = files_of(recipes_root);
  // A root that does not exist counts as an empty library, not as a failure.
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional<fs::path>()) << "no root yet";

  put_recipe("zeta", testing::stored_recipe("recipe-a"));
  put_recipe("beta", testing::stored_recipe("recipe-a"));
  put_recipe("alpha", testing::stored_recipe("recipe-b"));
  // Both zeta and beta carry recipe-a, and zeta was made first, so the answer shows that names
  // decide and not the order of creation.
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional(recipes_root / "beta"));
  EXPECT_EQ(found(find_recipe_folder(files, "Recipe-a")), std::optional<fs::path>()) << "ids compare exactly";

  // The id folder wins, even when its file cannot be read as a recipe.
  fs::create_directories(recipes_root / "recipe-a");
  // This text has no id that could contradict the folder's name, so the folder is still the answer
  // and the lookup does not move on to beta, which holds a good copy.
  write_file(recipes_root / "recipe-a" / "recipe.json", "not json");
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional(recipes_root / "recipe-a"));
  // … but not when it carries another id.
  write_file(recipes_root / "recipe-a" / "recipe.json", testing::file_text(testing::stored_recipe("recipe-c")));
  // With recipe-c inside, the id folder is passed over and the scan runs by name: alpha holds
  // recipe-b, then beta matches.
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional(recipes_root / "beta"));
}

// Nothing of the library is kept between operations: an id is read from its file each time.
TEST_F(DocumentFiles, ARecipeEditedByHandToCarryAnotherIdIsLoadedByItAtTheNextLoad) {
  // Neither folder is named after its id, so both recipes can be found only by scanning.
  put_recipe("Bracket", testing::stored_recipe("recipe-a"));
  put_recipe("Housing", testing::stored_recipe("recipe-b"));
  ASSERT_EQ(recipes->load("recipe-a").value().recipe_id, "recipe-a");
  // The file changes behind the back of recipes, after it has already loaded this folder once. A
  // remembered id-to-folder pairing would make the next loads fail.
  write_file(recipes_root / "Bracket" / "recipe.json", testing::file_text(testing::stored_recipe("recipe-c")));
  EXPECT_EQ(recipes->load("recipe-c").value().recipe_id, "recipe-c");
  EXPECT_EQ(recipes->load("recipe-a").error().code, "recipe_not_found");
  EXPECT_EQ(recipes->load("recipe-b").value().recipe_id, "recipe-b");
}

TEST_F(DocumentFiles, ALinkIsNeverALibraryFolder) {
  const LibraryFiles files = files_of(recipes_root);
  // The linked folder holds a valid recipe with the wanted id, so being a link is the only ground
  // for passing it over.
  const fs::path outside = put(temp.path(), "outside", testing::stored_recipe("recipe-a"), "recipe.json");
  fs::create_directories(recipes_root);
  fs::create_directory_symlink(outside, recipes_root / "recipe-a");
  // The first link bears the id and tries the direct step; this one bears another name and tries
  // the scan.
  fs::create_directory_symlink(outside, recipes_root / "linked");
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional<fs::path>());

  const fs::path project_outside = put(temp.path(), "p", testing::stored_project("project-a"), "project.json");
  fs::create_directories(projects_root);
  fs::create_directory_symlink(project_outside, projects_root / "project-a");
  EXPECT_EQ(found(find_project_folder(files_of(projects_root), "project-a")), std::optional<fs::path>());
}

TEST_F(DocumentFiles, AnInterruptedSaveIsRepairedBeforeTheFolderIsRead) {
  const LibraryFiles files = files_of(recipes_root);
  const fs::path folder = put_recipe("Bracket_A", testing::stored_recipe("recipe-a"));
  // Leaves the folder as an interrupted save would: no recipe.json, only a backup whose name has
  // 32 characters between the dots.
  fs::rename(folder / "recipe.json", folder / ("recipe." + std::string(32, 'a') + ".bak"));
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional(folder));
  // The lookup alone put the backup back under its proper name; no load was needed, and no second
  // copy stays behind.
  EXPECT_EQ(list_names(folder), std::vector<std::string>{"recipe.json"});
}

TEST_F(DocumentFiles, TwoBackupsFailTheIdFolderAndOnlySkipAScannedFolder) {
  const LibraryFiles files = files_of(recipes_root);
  const std::string a = "recipe." + std::string(32, 'a') + ".bak";
  const std::string b = "recipe." + std::string(32, 'b') + ".bak";
  const fs::path doubled = put_recipe("Doubled", testing::stored_recipe("recipe-x"));
  fs::rename(doubled / "recipe.json", doubled / a);
  // The second backup is not even JSON, yet the repair does not use that to pick the other one.
  write_file(doubled / b, "older");
  put_recipe("Zed", testing::stored_recipe("recipe-a"));

  // Doubled sorts before Zed, so the scan meets the damaged folder first and has to go on past it,
  // leaving a report.
  EXPECT_EQ(found(find_recipe_folder(files, "recipe-a")), std::optional(recipes_root / "Zed"));
  const std::string file = (doubled / "recipe.json").string();
  EXPECT_EQ(reported(),
            std::vector<std::string>{"Unreadable Recipe '" + file + "': Unable to recover interrupted Recipe save '" +
                                     file + "': Multiple interrupted document backups need manual recovery"});

  // The same folder now bears the id it is asked for, which turns the skipped entry into a failed
  // lookup.
  fs::rename(doubled, recipes_root / "recipe-x");
  auto failed = find_recipe_folder(files, "recipe-x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "recipe_recovery_failed");
  EXPECT_EQ(list_names(recipes_root / "recipe-x"), (std::vector<std::string>{a, b})) << "nothing is chosen";
}

TEST_F(DocumentFiles, ProjectLookupReadsWholeFilesAndFailsOnADamagedIdFolder) {
  const LibraryFiles files = files_of(projects_root);
  EXPECT_EQ(found(find_project_folder(files, "project-a")), std::optional<fs::path>()) << "no root yet";
  // The id would become part of a path, and this one would lead out of the root, so it is refused
  // as an error and not answered as not found.
  auto invalid = find_project_folder(files, "../x");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), (model::CommandError{"project_id_invalid", "Project id contains unsupported characters."}));

  put_project("b", testing::stored_project("project-a"));
  fs::create_directories(projects_root / "a");
  // The id matches and a sorts before b, so a lookup that only peeked at ids would stop here.
  write_file(projects_root / "a" / "project.json", "{\"projectId\": \"project-a\"}");  // skipped: no project
  // Unlike the recipe lookup, this one gives the path of the document file, not of its folder.
  EXPECT_EQ(found(find_project_folder(files, "project-a")), std::optional(projects_root / "b" / "project.json"));

  fs::create_directories(projects_root / "project-a");
  write_file(projects_root / "project-a" / "project.json", "{");
  // Folder b still holds a good project-a, but a damaged id folder ends the lookup with its error
  // and no scan follows. For recipes, an unreadable id folder is returned as found.
  auto damaged = find_project_folder(files, "project-a");
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code, "project_json_invalid");
}

TEST_F(DocumentFiles, AListingThatCannotBeReadFailsTheLookup) {
  put_recipe("a", testing::stored_recipe("recipe-1"));
  // No folder is named recipe-a, so the lookup has to list the root, and the first listing is made
  // to fail.
  faults.fail_at(platform::FsOperation::list_directory, 1);
  auto failed = find_recipe_folder(files_of(recipes_root), "recipe-a");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            (model::CommandError{"recipe_list_failed", "Unable to read recipe directory '" + recipes_root.string() +
                                                          "': Input/output error (os error 5)"}));

  // The listing works again by now, and the fault hits the entry named a instead. An entry that
  // cannot be examined fails the whole lookup; it is not skipped like a scanned folder with two
  // backups.
  faults.add_fault(
      {platform::FsOperation::lstat, "/a", 1, platform::FaultAction::fail, platform::io_error_from_errno(13)});
  auto entry = find_recipe_folder(files_of(recipes_root), "recipe-a");
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(),
            (model::CommandError{"recipe_list_failed", "Unable to read an entry in '" + recipes_root.string() +
                                                          "': Permission denied (os error 13)"}));
}

}  // namespace
}  // namespace kestrum::application
