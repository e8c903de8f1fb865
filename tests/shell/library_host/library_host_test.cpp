// The recipe and project commands driven through kestrum-studio --headless on a temporary
// HOME: saves, loads, lists and imports checked against the files on disk, a file edited on
// disk, an unreadable folder and its line on standard error, the folder opener, a source
// change during a save, a work unit that fails, and the picker roots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "domain/support/valid_documents.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/document.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Drives the headless host as a child process over its standard input and output, one JSON object
// a line, and compares its answers with what lies in the temporary home. A test prepares files or
// environment, starts the host, sends commands through call or save, and ends with finish, which
// also checks the exit code. Answers hold either ok or error, and the static readers pick these
// apart. Commands are answered one at a time except in the source change test, which sends two
// before reading.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The stream closes on return, so a command sent afterwards reads the
// complete text.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A recipe without a reference, as the recipe panel saves one.
model::RecipeDraft draft_named(std::string name) {
  model::RecipeDraft draft = valid_recipe_draft();
  draft.inspection.reference.reset();
  draft.name = std::move(name);
  return draft;
}

class LibraryHostTest : public ::testing::Test {
 protected:
  // Separate from construction so that a test can first lay out folders, or pass environment
  // variables the host must see from its beginning.
  void start(std::map<std::string, std::string> environment = {}) {
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
  }
  fs::path data() const { return home_.path() / ".local/share/com.kestrum.studio"; }
  fs::path recipes() const { return data() / "recipes"; }
  fs::path projects() const { return data() / "projects"; }

  // Takes the next line as the answer without comparing ids, so no other command may be
  // outstanding. Where two overlap, use send and answer and match the ids.
  json::Value call(const std::string& command, const std::string& args) {
    send(std::to_string(++id_), command, args);
    return answer();
  }
  // Everything is pasted in unescaped: args must already be JSON text, and id and command must
  // need no escaping. The newline ends the request.
  void send(const std::string& id, const std::string& command, const std::string& args) {
    process_->write(R"({"id":")" + id + R"(","command":")" + command + R"(","args":)" + args + "}\n");
  }
  // A timeout or an unparsable line records a failure and yields an empty value, for which ok
  // returns null, so the test can still report what it expected.
  json::Value answer() {
    auto line = process_->read_line(std::chrono::seconds(30));
    EXPECT_TRUE(line) << "no answer";
    if (!line) return {};
    auto value = json::parse(*line);
    EXPECT_TRUE(value) << *line;
    return value ? *value : json::Value();
  }
  // With both leading fields of the request empty a new recipe is made; with an id and a revision
  // the save applies to that recipe, provided it still has that revision.
  json::Value save(const model::RecipeSaveRequest& request) {
    return call("save_recipe", R"({"request":)" + records::to_json(request) + "}");
  }
  // Closing the input is what tells the host to end. Waiting for the exit also means its standard
  // error is complete afterwards.
  void finish() {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  }
  // Polls up to 500 times with 10 ms between, so it gives up after roughly five seconds.
  bool wait_for_error_line(const std::string& part) {
    for (int k = 0; k < 500; ++k) {
      if (process_->error_output().find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The pointer leads into the answer passed in, so keep that answer in a variable for as long as
  // the result is used.
  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }
  // Returns a reference into v, or to a static null value when the key is absent, so nested calls
  // keep working after the recorded failure.
  static const json::Value& at(const json::Value& v, std::string_view key) {
    static const json::Value kNull;
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    EXPECT_NE(found, nullptr) << key << " in " << text(v);
    return found ? *found : kNull;
  }
  // An answer without an error object, including one whose error is a plain string, gives a text
  // holding the whole answer. The failed comparison then shows what really came back.
  static std::string error_code(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    if (error == nullptr || !error->is_object()) return "<no error: " + text(answer) + ">";
    return error->as_object().find("code")->as_string();
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }
  // Needs an answer that has ok. The document is returned by value and so outlives the answer.
  static model::RecipeDocument recipe_of(const json::Value& answer) {
    auto document = records::from_borrowed_value<model::RecipeDocument>(*ok(answer));
    EXPECT_TRUE(document);
    return document ? *document : model::RecipeDocument{};
  }

  // Declared before process_ so that it is destroyed after it: members go in reverse order, and
  // the host's home must outlast the host.
  TempHome home_;
  std::optional<HostProcess> process_;
  int id_ = 0;
};

TEST_F(LibraryHostTest, RecipesAreSavedLoadedListedAndImportedAsTheFilesOnDiskSay) {
  start();
  EXPECT_EQ(text(at(call("list_recipes", "{}"), "ok")), "[]");
  json::Value first = save({std::nullopt, std::nullopt, draft_named("recipe a")});
  ASSERT_NE(ok(first), nullptr) << text(first);
  // The outer spaces are trimmed, so both recipes are called "recipe a". The folder recipe_a is
  // taken by then, and the second save goes to recipe_a_2 instead of replacing the first.
  json::Value second = save({std::nullopt, std::nullopt, draft_named(" recipe a ")});
  ASSERT_NE(ok(second), nullptr) << text(second);
  const model::RecipeDocument a = recipe_of(first);
  const model::RecipeDocument b = recipe_of(second);
  EXPECT_EQ(tree(recipes()),
            (std::vector<std::string>{"recipe_a", "recipe_a/recipe.json", "recipe_a_2", "recipe_a_2/recipe.json"}));
  const std::string on_disk = read_text(recipes() / "recipe_a" / "recipe.json");
  EXPECT_TRUE(on_disk.ends_with("}\n")) << on_disk.substr(on_disk.size() - 10);
  // Byte equality ties the answer to the file: what the save returned is exactly what was written.
  EXPECT_EQ(on_disk, *records::document_file_text(a));
  EXPECT_EQ(b.draft.name, "recipe a");

  json::Value loaded = call("load_recipe", R"({"recipeId":")" + a.recipe_id + R"("})");
  EXPECT_EQ(recipe_of(loaded), a);
  json::Value listed = call("list_recipes", "{}");
  ASSERT_NE(ok(listed), nullptr) << text(listed);
  ASSERT_EQ(ok(listed)->as_array().size(), 2u);
  EXPECT_EQ(at(ok(listed)->as_array()[0], "recipeId").as_string(), b.recipe_id) << "the newer save first";

  // A copy on a stick imports as the library's recipe; another id is written as it is.
  fs::create_directories(home_.path() / "usb");
  write_text(home_.path() / "usb" / "recipe.json", on_disk);
  EXPECT_EQ(recipe_of(call("import_recipe_file",
                           R"({"recipePath":")" + (home_.path() / "usb/recipe.json").string() + R"("})")),
            a);
  model::RecipeDocument foreign = a;
  foreign.recipe_id = "recipe-from-elsewhere";
  foreign.draft.name = "Elsewhere";
  write_text(home_.path() / "usb" / "recipe.json", *records::document_file_text(foreign));
  EXPECT_EQ(recipe_of(call("import_recipe_file",
                           R"({"recipePath":")" + (home_.path() / "usb/recipe.json").string() + R"("})")),
            foreign);
  // The foreign recipe keeps its id, while its folder is named after the draft.
  EXPECT_EQ(read_text(recipes() / "Elsewhere" / "recipe.json"), *records::document_file_text(foreign));
  // An empty path and a folder are refused with the same code.
  EXPECT_EQ(error_code(call("import_recipe_file", R"({"recipePath":""})")), "recipe_import_not_file");
  EXPECT_EQ(error_code(call("import_recipe_file", R"({"recipePath":")" + home_.path().string() + R"("})")),
            "recipe_import_not_file");
  finish();
}

TEST_F(LibraryHostTest, AFileEditedOnDiskTurnsTheNextSaveIntoAConflict) {
  start();
  const model::RecipeDocument saved = recipe_of(save({std::nullopt, std::nullopt, draft_named("Edited")}));
  model::RecipeDocument edited = saved;
  // The file now says 5 while the request below still says 1, the revision the caller last saw.
  // The host must compare with the disk to notice.
  edited.revision = 5;
  write_text(recipes() / "Edited" / "recipe.json", *records::document_file_text(edited));
  json::Value refused = save({saved.recipe_id, 1, saved.draft});
  // The expected literal is parsed and printed again, so the order of its keys doesn't matter.
  EXPECT_EQ(text(at(refused, "error")),
            text(*json::parse(R"({"code":"recipe_revision_conflict","message":"Recipe ')" + saved.recipe_id +
                              R"(' changed from revision 1 to 5. Reload it before saving.","recoverable":true})")));
  // The refused save must leave the outside edit byte for byte.
  EXPECT_EQ(read_text(recipes() / "Edited" / "recipe.json"), *records::document_file_text(edited));
  finish();
}

TEST_F(LibraryHostTest, AnUnreadableFolderIsListedAndReportedOnStandardError) {
  fs::create_directories(recipes() / "Broken");
  write_text(recipes() / "Broken" / "recipe.json", "{");
  fs::create_directories(projects() / "Broken");
  // Unlike the recipe's lone brace this is valid JSON, but no object, so it reaches the later
  // schemaVersion check and gets a different message.
  write_text(projects() / "Broken" / "project.json", "[]");
  start();
  json::Value listed = call("list_recipes", "{}");
  ASSERT_NE(ok(listed), nullptr) << text(listed);
  EXPECT_EQ(
      text(*ok(listed)),
      text(*json::parse(
          R"([{"recipeId":"unreadable:Broken","name":"Broken","mode":"draft","automationRole":"empty","revision":0,"updatedAtMs":0,"frameSize":{"width":0,"height":0},"inspectionRoiCount":0,"hasReference":false,"manualMeasurementCount":0,"autoMeasurementToolCount":0,"unreadable":true}])")));
  json::Value projects_listed = call("list_projects", "{}");
  ASSERT_NE(ok(projects_listed), nullptr) << text(projects_listed);
  EXPECT_EQ(at(ok(projects_listed)->as_array().at(0), "mode").as_string(), "basic");
  // Finishing first ensures that every line on standard error has arrived before it is searched.
  finish();
  const std::string errors = process_->error_output();
  EXPECT_NE(errors.find("Unreadable Recipe '" + (recipes() / "Broken" / "recipe.json").string() + "': Recipe file '" +
                        (recipes() / "Broken" / "recipe.json").string() + "' is invalid: "),
            std::string::npos)
      << errors;
  EXPECT_NE(
      errors.find("Unreadable Project '" + (projects() / "Broken" / "project.json").string() + "': Project file '" +
                  (projects() / "Broken" / "project.json").string() + "' does not declare a numeric schemaVersion.\n"),
      std::string::npos)
      << errors;
}

TEST_F(LibraryHostTest, ARecipeFolderOpensInTheFileManager) {
  const fs::path bin = home_.path() / "bin";
  fs::create_directories(bin);
  const fs::path record = home_.path() / "opened.txt";
  write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  start({{"PATH", bin.string() + ":" + std::getenv("PATH")}});
  const model::RecipeDocument saved = recipe_of(save({std::nullopt, std::nullopt, draft_named("Open me")}));
  EXPECT_EQ(text(at(call("open_recipe_folder", R"({"recipeId":")" + saved.recipe_id + R"("})"), "ok")), "null");
  EXPECT_EQ(error_code(call("open_recipe_folder", R"({"recipeId":"recipe-nowhere"})")), "recipe_not_found");
  // An id that would climb out of the recipes folder is refused for its form, whereas the
  // well-formed unknown one above is looked up and not found.
  EXPECT_EQ(error_code(call("open_recipe_folder", R"({"recipeId":"../recipes"})")), "recipe_id_invalid");
  // The opener may still be running when the command is answered, so the record is polled for
  // about two seconds.
  for (int k = 0; k < 200 && read_text(record).empty(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_text(record), (recipes() / "Open_me").string() + "\n") << "one folder opened, the refused ones not";
  finish();
}

TEST_F(LibraryHostTest, ASourceChangeBeforeTheSaveRefusesItAndWritesNothing) {
  start({{"KESTRUM_LATCH_WORK_UNIT", "save_recipe"}});
  send("save", "save_recipe",
       R"({"request":)" + records::to_json(model::RecipeSaveRequest{std::nullopt, std::nullopt, draft_named("Late")}) +
           "}");
  // The switch may only be sent once the save is known to be held. Sent earlier, it could be
  // handled before the save had begun, and the test would prove nothing.
  ASSERT_TRUE(wait_for_error_line("work unit of save_recipe holds"));
  send("switch", "use_synthetic_source", "{}");
  std::map<std::string, json::Value> answers;
  for (int k = 0; k < 2; ++k) {
    json::Value value = answer();
    // The two answers can come in either order, so they are filed by id.
    answers[at(value, "id").as_string()] = value;
  }
  EXPECT_NE(ok(answers["switch"]), nullptr) << text(answers["switch"]);
  EXPECT_EQ(
      text(at(answers["save"], "error")),
      text(*json::parse(
          R"({"code":"frame_source_changed","message":"The frame source changed before the Recipe could be saved.","recoverable":true})")));
  EXPECT_TRUE(tree(recipes()).empty());
  finish();
}

TEST_F(LibraryHostTest, AWorkUnitThatFailsAnswersTheTaskFailureAndTheNextCommandWorks) {
  start({{"KESTRUM_FAULT_WORK_UNIT", "list_recipes"}});
  json::Value failed = call("list_recipes", "{}");
  EXPECT_EQ(error_code(failed), "recipe_task_failed");
  EXPECT_FALSE(at(at(failed, "error"), "recoverable").as_bool());
  EXPECT_TRUE(at(at(failed, "error"), "message").as_string().starts_with("The recipe task stopped unexpectedly: "));
  // The same host process must go on working: one more recipe command and a project command get
  // their normal answers.
  EXPECT_EQ(error_code(call("load_recipe", R"({"recipeId":"recipe-x"})")), "recipe_not_found");
  EXPECT_EQ(text(at(call("list_projects", "{}"), "ok")), "[]");
  finish();
}

TEST_F(LibraryHostTest, ProjectsAreSavedToAFolderNamedByTheirId) {
  start();
  model::ProjectSaveRequest request{std::nullopt, std::nullopt, valid_project_draft()};
  request.draft.reference.reset();
  json::Value saved = call("save_project", R"({"request":)" + records::to_json(request) + "}");
  ASSERT_NE(ok(saved), nullptr) << text(saved);
  const std::string id = at(*ok(saved), "projectId").as_string();
  // Recipe folders follow the name, but a project's folder is its id.
  EXPECT_EQ(tree(projects()), (std::vector<std::string>{id, id + "/project.json"}));
  EXPECT_EQ(text(at(call("load_project", R"({"projectId":")" + id + R"("})"), "ok")), text(*ok(saved)));
  // A single dot would name the projects folder itself.
  EXPECT_EQ(error_code(call("load_project", R"({"projectId":"."})")), "project_id_invalid");
  EXPECT_EQ(error_code(call("import_project_file", R"({"projectPath":")" + projects().string() + R"("})")),
            "project_import_not_file");
  json::Value missing_args = call("load_project", "{}");
  // Missing arguments give a plain string as the error, not an object with a code, so error_code
  // can't be used here.
  EXPECT_TRUE(at(missing_args, "error").is_string()) << text(missing_args);
  finish();
}

TEST_F(LibraryHostTest, PickerRootsAnswerTheRootsAsValidText) {
  // The byte FF never occurs in valid UTF-8, yet a Linux path may contain it. The answer must be
  // valid text, so U+FFFD takes its place.
  const fs::path data_home = home_.path() / "data\xFF";
  start({{"XDG_DATA_HOME", data_home.string()}});
  // The root must still be answered after its folder has been removed.
  fs::remove_all(data_home / "com.kestrum.studio" / "recipes");
  EXPECT_EQ(at(call("recipe_file_picker_root", "{}"), "ok").as_string(),
            home_.path().string() + "/data\uFFFD/com.kestrum.studio/recipes");
  EXPECT_EQ(at(call("project_file_picker_root", "{}"), "ok").as_string(),
            home_.path().string() + "/data\uFFFD/com.kestrum.studio/projects");
  finish();
}

}  // namespace
}  // namespace kestrum::testing
