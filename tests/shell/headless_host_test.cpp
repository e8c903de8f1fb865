// kestrum-studio --headless in a temp HOME: the folders start-up creates, the start-up
// failures and the instance lock, and the command cases of the line protocol (status,
// preview packet, argument refusals, call order of camera starts against the folder
// camera, an injected work-unit failure, the open dialog and malformed lines), and the user
// manual of the resource folder beside the program.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "host_process.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// EXPECT, not ASSERT, because the function returns a value: a missing or unparsable line marks the
// test failed and yields a null value, and the test runs on to its own checks.
json::Value parse_line(const std::optional<std::string>& line) {
  EXPECT_TRUE(line);
  if (!line) return {};
  auto value = json::parse(*line);
  EXPECT_TRUE(value) << *line;
  return value ? *value : json::Value();
}

// A folder of two 64 × 48 PPM frames for the folder camera.
fs::path write_camera_folder(const fs::path& root) {
  fs::path folder = root / "frames";
  fs::create_directories(folder);
  for (int k = 0; k < 2; ++k) {
    std::ofstream out(folder / ("frame" + std::to_string(k) + ".ppm"), std::ios::binary);
    out << "P6\n64 48\n255\n";
    // Red runs from 0 to 250 and starts over, so pixel 251 is 0 again and row 4, which begins at
    // pixel 256, begins with 5. Green tells the frames apart, 0 in the first and 90 in the second;
    // blue stays 200.
    for (int i = 0; i < 64 * 48; ++i) out << static_cast<char>(i % 251) << static_cast<char>(k * 90) << static_cast<char>(200);
  }
  return folder;
}

// Each test gets a HOME of its own and starts the host itself, after laying out the files that
// start should find. process_ is declared after home_ and so is destroyed first: a host still
// running after a failed assertion is killed before its folder is removed.
class HeadlessTest : public ::testing::Test {
 protected:
  HostProcess& start(std::map<std::string, std::string> environment = {}) {
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
    return *process_;
  }
  // The answer line exactly as written.
  std::string ask(const std::string& line) {
    // One request, one line back: this keeps in step only if no earlier answer is left unread. The
    // fallback text matches no expected answer and is not JSON, so a silent host fails the
    // comparison or the parse in request.
    process_->write(line + "\n");
    return process_->read_line().value_or("<no answer>");
  }
  json::Value request(const std::string& line) { return parse_line(ask(line)); }
  void finish() {
    // The host ends when its input does. If it hangs instead, wait gives none, which is also
    // unequal to 0, so that fails here as a crash does.
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }

  TempHome home_;
  std::optional<HostProcess> process_;
};

TEST_F(HeadlessTest, StartUpCreatesExactlyTheApplicationFolders) {
  // No command is sent, so everything listed comes from the start alone. The list stands in the
  // byte order that tree sorts by, '.' before 'P', and holds the two lock files, which stay after
  // the host has ended.
  start();
  finish();
  const std::vector<std::string> expected{
      ".local",
      ".local/share",
      ".local/share/com.kestrum.studio",
      ".local/share/com.kestrum.studio/.kestrum-studio.instance.lock",
      ".local/share/com.kestrum.studio/projects",
      ".local/share/com.kestrum.studio/recipes",
      ".local/share/com.kestrum.studio/references",
      "Pictures",
      "Pictures/KESTRUM Studio",
      "Pictures/KESTRUM Studio/Batches",
      "Pictures/KESTRUM Studio/Batches/.kestrum-studio.batches.lock",
      "Pictures/KESTRUM Studio/WorkflowRuns",
  };
  EXPECT_EQ(tree(home_.path()), expected);
}

TEST_F(HeadlessTest, TheStudioFolderGoesIntoThePicturesFolderThatUserDirsNames) {
  fs::create_directories(home_.path() / ".config");
  std::ofstream(home_.path() / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  start();
  finish();
  EXPECT_TRUE(fs::is_directory(home_.path() / "Bilder/KESTRUM Studio/Batches"));
  EXPECT_TRUE(fs::is_directory(home_.path() / "Bilder/KESTRUM Studio/WorkflowRuns"));
  EXPECT_FALSE(fs::exists(home_.path() / "Pictures"));
}

TEST_F(HeadlessTest, AFileWhereARootBelongsEndsStartUpWith101AndTheDirectoryMessage) {
  fs::path data = home_.path() / ".local/share/com.kestrum.studio";
  fs::create_directories(data);
  std::ofstream(data / "recipes") << "not a folder";
  start();
  // finish expects status 0, so the end is spelled out here. Input is closed first so that a host
  // which started after all ends too, and the test fails on its status rather than on the time
  // limit.
  process_->close_input();
  EXPECT_EQ(process_->wait(), 101);
  EXPECT_NE(process_->error_output().find("Durable directory path '" + (data / "recipes").string() +
                                          "' is not a directory."),
            std::string::npos)
      << process_->error_output();
  EXPECT_FALSE(fs::exists(home_.path() / "Pictures/KESTRUM Studio/Batches"));
}

// A name that stats as missing but that mkdir cannot take (a link to nowhere) makes the
// creation of that root fail; the roots before it exist, none after it is made.
TEST_F(HeadlessTest, AFailingMkdirOfEachRootEndsStartUpWith101AndThatRootsErrorAndMakesNoLaterRoot) {
  const fs::path data = home_.path() / ".local/share/com.kestrum.studio";
  const fs::path studio = home_.path() / "Pictures/KESTRUM Studio";
  const std::pair<fs::path, const char*> roots[] = {
      {data / "projects", "projects_root"},   {data / "recipes", "recipes_root"},
      {data / "references", "references_root"}, {studio / "Batches", "batches_root"},
      {studio / "WorkflowRuns", "workflow_root"},
  };
  for (std::size_t failing = 0; failing < std::size(roots); ++failing) {
    const auto& [root, kind] = roots[failing];
    SCOPED_TRACE(kind);
    // Each turn needs an empty HOME: folders from the turn before would hide a root that this
    // start did not make, or pass for a later root made too early.
    for (const auto& entry : fs::directory_iterator(home_.path())) fs::remove_all(entry.path());
    fs::create_directories(root.parent_path());
    fs::create_symlink(home_.path() / "nowhere", root);
    start();
    process_->close_input();
    EXPECT_EQ(process_->wait(), 101);
    EXPECT_NE(process_->error_output().find("error while running KESTRUM Studio: Unable to create output directory '" +
                                            root.string() + "': File exists (os error 17)"),
              std::string::npos)
        << process_->error_output();
    for (std::size_t k = 0; k < std::size(roots); ++k) {
      // With failing = 2, projects and recipes must be folders and Batches and WorkflowRuns must
      // not; references, the link itself, is left out.
      if (k != failing) EXPECT_EQ(fs::is_directory(roots[k].first), k < failing) << roots[k].first;
    }
    process_.reset();
  }
}

// A script must learn that its requests go nowhere: one line on standard error, nothing on
// standard output, and the status of a start stopped by the lock.
TEST_F(HeadlessTest, AHeldInstanceLockEndsASecondStartWithStatusZeroAndOneLineNamingTheDataFolder) {
  start();
  // Waiting for an answer proves that the first host is up and holds the lock before a second one
  // starts; otherwise the two would race for it. The 13 characters reach through "ok": and leave
  // the status itself out.
  EXPECT_EQ(ask(R"({"id":1,"command":"get_system_status","args":{}})").substr(0, 13), R"({"id":1,"ok":)");
  const std::string line = "KESTRUM Studio: another process holds the data folder '" +
                           (home_.path() / ".local/share/com.kestrum.studio").string() +
                           "'; this start ends and answers nothing.\n";
  for (const char* host : {"--headless", "--serve"}) {
    // The second host has the same HOME and thus the same .host-stderr, which its start empties.
    // The exact comparison below therefore holds only while the first host writes nothing there.
    HostProcess second({host}, home_.path());
    EXPECT_EQ(second.wait(), 0) << host;
    EXPECT_FALSE(second.read_line(std::chrono::milliseconds(200))) << host;
    EXPECT_EQ(second.error_output(), line) << host;
  }
  EXPECT_EQ(ask(R"({"id":2,"command":"get_system_status"})").substr(0, 13), R"({"id":2,"ok":)");
  finish();
}

TEST_F(HeadlessTest, StatusAndPreviewAnswersOfTheSyntheticSource) {
  start();
  EXPECT_EQ(ask(R"({"id":"s","command":"get_system_status","args":{}})"),
            R"({"id":"s","ok":{"appVersion":"1.0.4","frameSource":"synthetic","frameWidth":1280,"frameHeight":720,"targetFps":12,"transport":"binary-ipc"}})");
  json::Value frame = request(R"({"id":2,"command":"get_preview_frame","args":{}})");
  const json::Value* packet = frame.as_object().find("okBase64");
  ASSERT_NE(packet, nullptr) << text(frame);
  std::string bytes = decode_base64(packet->as_string());
  EXPECT_EQ(bytes.substr(0, 8), "KSTRPF01");
  EXPECT_EQ(bytes.substr(40, 2), "\xFF\xD8");
  finish();
}

TEST_F(HeadlessTest, DispatcherCasesOfTheLineProtocol) {
  start({{"KESTRUM_OPEN_DIALOG_ANSWER", "/tmp/chosen recipe.json"}});
  struct Case {
    const char* line;
    const char* answer;
  };
  // The rows run in order against one host, so state carries over: row 3 stops the preview and row
  // 4 starts it again. "not json" fails at column 2 because n could begin null but o cannot follow
  // it. In the nested row, args begins at column 46; with the outer object as level 1, the bracket
  // at column 172 is the 127th and opens level 128, where parsing stops. Neither line parses as a
  // whole, so the id answered is null, although the second names 8.
  const Case cases[] = {
      {R"({"id":1,"command":"Get_System_Status","args":{}})", R"({"id":1,"error":"Command Get_System_Status not found"})"},
      {R"({"id":2,"command":"set_preview_running","args":{"running":"true"}})",
       R"({"id":2,"error":"invalid args `running` for command `set_preview_running`: invalid type: string \"true\", expected a boolean"})"},
      {R"({"id":3,"command":"set_preview_running","args":{"running":false}})", R"({"id":3,"ok":{"running":false,"lastSequence":0}})"},
      {R"({"id":4,"command":"set_preview_running","args":{"running":true}})", R"({"id":4,"ok":{"running":true,"lastSequence":0}})"},
      {R"({"id":5,"command":"plugin:dialog|open","args":{"options":{}}})", R"({"id":5,"ok":"/tmp/chosen recipe.json"})"},
      {R"({"id":6,"command":"plugin:dialog|save","args":{}})", R"({"id":6,"error":"plugin:dialog|save not allowed"})"},
      {R"({"id":7,"args":{}})", R"({"id":7,"error":"invalid request line: command must be a string"})"},
      {R"(not json)", R"({"id":null,"error":"invalid request line: expected ident at line 1 column 2"})"},
      {R"({"id":8,"command":"get_system_status","args":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}})",
       R"({"id":null,"error":"invalid request line: recursion limit exceeded at line 1 column 172"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
  // The host is still serving after every refusal.
  EXPECT_EQ(ask(R"({"id":9,"command":"recipe_file_picker_root"})").substr(0, 14), R"({"id":9,"ok":")");
  finish();
}

// The build lays the resource folder beside the program; the manual there is plain HTML in two
// languages with one style sheet and no script, and open_user_manual hands its first page to
// the desktop's opener (a stand-in here that records its argument). The same program placed
// where no resource folder lies asks for a reinstall.
TEST_F(HeadlessTest, TheUserManualBesideTheProgramOpensAndWithoutItAReinstallIsAsked) {
  const fs::path program = fs::canonical(KESTRUM_STUDIO_PROGRAM);
  const fs::path manual = program.parent_path() / "resources" / "manual";
  // A file that cannot be opened reads as an empty string, which the checks below use to notice a
  // missing page and, later, a record not yet written.
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const char* page : {"index.html", "en.html", "zh-CN.html"}) {
    SCOPED_TRACE(page);
    const std::string html = read(manual / page);
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find(R"(<link rel="stylesheet" href="manual.css">)"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_regular_file(manual / "manual.css"));
  const std::string index = read(manual / "index.html");
  EXPECT_NE(index.find(R"(href="en.html")"), std::string::npos);
  EXPECT_NE(index.find(R"(href="zh-CN.html")"), std::string::npos);

  const fs::path bin = home_.path() / "bin";
  const fs::path opened = home_.path() / "opened";
  fs::create_directories(bin);
  // printf repeats its format for each argument, so the record gets one line per argument, and >>
  // keeps the lines of earlier calls. A second argument or a second call would both show.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  start({{"PATH", bin.string() + ":" + (path ? path : "/usr/bin")}});
  EXPECT_EQ(ask(R"({"id":"m","command":"open_user_manual"})"), R"({"id":"m","ok":null})");
  finish();
  std::string recorded;
  // The record may be written only after the host has answered and ended, so the test looks again
  // every 50 ms, up to 100 times or about 5 seconds.
  for (int attempt = 0; attempt < 100 && recorded.empty(); ++attempt) {
    recorded = read(opened);
    if (recorded.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(recorded, (manual / "index.html").string() + "\n");

  // The program alone in a folder, with no resource folder beside it.
  process_.emplace(std::vector<std::string>{"--headless"}, home_.path(),
                   std::map<std::string, std::string>{{"PATH", bin.string() + ":" + (path ? path : "/usr/bin")}},
                   place_program(home_.path() / "alone"));
  EXPECT_EQ(ask(R"({"id":"m","command":"open_user_manual"})"),
            R"({"id":"m","error":{"code":"manual_unavailable","message":"The bundled user manual is missing. Reinstall the official app.","recoverable":true}})");
  finish();
  // An unchanged record shows that the refused command did not call the opener.
  EXPECT_EQ(read(opened), recorded);
}

// The dispatcher reads `args` as the text stands in the line: spacing, member order, escapes and
// repeats are its to read, and answer as the compact text did. The id is answered compact.
TEST_F(HeadlessTest, ArgumentsAreHandedOnAsTheyStandInTheLine) {
  start();
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {R"(  { "args" : { "running" :false }  , "command":"set_preview_running", "id" : [ 1 , "a" ] } )",
       R"({"id":[1,"a"],"ok":{"running":false,"lastSequence":0}})"},
      {R"({"id":2,"command":"set_preview_running","args":{"other":{"a":[1 , 2.50]},"\u0072unning":true}})",
       R"({"id":2,"ok":{"running":true,"lastSequence":0}})"},
      {R"({"id":3,"command":"set_preview_running","args":{"running":true, "running" : false}})",
       R"({"id":3,"ok":{"running":false,"lastSequence":0}})"},
      {R"({"id":4,"args":{"running":"x"},"command":"set_preview_running","args":{"running":true}})",
       R"({"id":4,"ok":{"running":true,"lastSequence":0}})"},
      {R"({"id":5,"command":"set_preview_running","args":{ "running" : "true" }})",
       R"({"id":5,"error":"invalid args `running` for command `set_preview_running`: invalid type: string \"true\", expected a boolean"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
  finish();
}

TEST_F(HeadlessTest, AWorkUnitThatFailsUnexpectedlyAnswersItsTaskFailure) {
  start({{"KESTRUM_FAULT_WORK_UNIT", "list_cameras"}});
  EXPECT_EQ(ask(R"({"id":1,"command":"list_cameras","args":{}})"),
            R"({"id":1,"error":{"code":"camera_task_failed","message":"The camera task stopped unexpectedly: work unit panicked: injected work unit fault","recoverable":false}})");
  // The fault is set for list_cameras alone. This command may answer ok or some other error; it
  // must only not report the injected failure, and finish then shows that the host outlived it.
  EXPECT_EQ(ask(R"({"id":2,"command":"list_camera_controls","args":{}})").find("camera_task_failed"),
            std::string::npos);
  finish();
}

TEST_F(HeadlessTest, CameraCommandsAgainstTheFolderCamera) {
  fs::path folder = write_camera_folder(home_.path());
  start({{"KESTRUM_CAMERA_BACKEND", "fake:" + folder.string()}});
  json::Value cameras = request(R"({"id":1,"command":"list_cameras","args":{}})");
  const json::Value* list = cameras.as_object().find("ok");
  ASSERT_NE(list, nullptr) << text(cameras);
  // Two frames in the folder still make one camera. ASSERT, because the next line takes element 0.
  ASSERT_EQ(list->as_array().size(), 1u);
  std::string id = list->as_array()[0].as_object().find("id")->as_string();

  std::string formats = ask(R"({"id":2,"command":"list_camera_formats","args":{"cameraId":")" + id + R"("}})");
  EXPECT_NE(formats.find(R"("width":64,"height":48,"fps":30)"), std::string::npos) << formats;

  // Two starts sent together are answered in order, each after its camera work.
  std::string start_line = R"({"command":"start_camera","args":{"request":{"cameraId":")" + id +
                           R"(","width":64,"height":48,"fps":30,"sourceFormat":"YUYV"}}})";
  // substr(1) drops the opening brace so that an id can go in front: {"command":... becomes
  // {"id":"a","command":... instead. Both lines go out in one write, so the second can reach the
  // host while it is still at work on the first.
  process_->write("{\"id\":\"a\"," + start_line.substr(1) + "\n" + "{\"id\":\"b\"," + start_line.substr(1) + "\n");
  json::Value first = parse_line(process_->read_line());
  json::Value second = parse_line(process_->read_line());
  EXPECT_EQ(text(*first.as_object().find("id")), "\"a\"");
  EXPECT_EQ(text(*second.as_object().find("id")), "\"b\"");
  EXPECT_NE(text(second).find(R"("lifecycle":"running")"), std::string::npos) << text(second);

  EXPECT_NE(ask(R"({"id":3,"command":"get_system_status"})").find(R"("frameSource":"native-camera","frameWidth":64,"frameHeight":48,"targetFps":30)"),
            std::string::npos);
  json::Value frame;
  // A running camera may not have delivered a frame yet, so a refusal is asked again after 20 ms,
  // up to 100 times, which is 2 seconds of pauses.
  for (int attempt = 0; attempt < 100; ++attempt) {
    frame = request(R"({"id":4,"command":"get_preview_frame"})");
    if (frame.as_object().find("okBase64") != nullptr) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(frame.as_object().find("okBase64"), nullptr) << text(frame);
  EXPECT_EQ(decode_base64(frame.as_object().find("okBase64")->as_string()).substr(0, 8), "KSTRPF01");

  // The same request succeeded as id 2 before the start; while the camera runs it must come back
  // as an error object with a code. Which code is left open.
  json::Value refused = request(R"({"id":5,"command":"list_camera_formats","args":{"cameraId":")" + id + R"("}})");
  EXPECT_NE(text(refused).find("\"error\":{\"code\":\""), std::string::npos) << text(refused);

  json::Value stopped = request(R"({"id":6,"command":"stop_camera","args":{}})");
  EXPECT_NE(text(stopped).find(R"("lifecycle":"idle")"), std::string::npos) << text(stopped);
  // Stopping must also give the preview back to the synthetic source, not merely set the lifecycle
  // to idle.
  EXPECT_NE(ask(R"({"id":7,"command":"get_system_status"})").find(R"("frameSource":"synthetic")"),
            std::string::npos);
  finish();
}

}  // namespace
}  // namespace kestrum::testing
