// The dispatcher over a real AppState with a scripted camera: names matched byte for byte,
// argument refusals with the exact invalid-args text, bodies that are not JSON or nest too
// deeply refused, the status and preview answers, lock-ordered camera starts, and a work
// unit that fails unexpectedly answering its task-failure error while later calls still work.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/dispatch/command_table.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "application/camera/camera_fixture.hpp"
#include "application/workflow/recipes.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "records/recipe.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

// Each test gets its own store directories, a fake backend scripted with one camera, and a real
// runtime and dispatcher built over them. The members are declared in the order they are built.
// Tests use call() when one answer at a time is enough and go to invoke_handler directly when a
// call must stay open while something else happens. They also reach into state_, script_ and
// runtime_ to arrange a condition or check what a command left behind.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's directories. The removal below clears what an earlier process with the same id may
    // have left.
    root_ = fs::temp_directory_path() /
            ("kestrum-dispatch-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    script_ = std::make_shared<camera_backend::FakeScript>();
    model::CameraDescriptor camera{"index:0", "", "Bench cam", "A bench camera", "v4l2"};
    script_->add_camera(camera, {{640, 480, 30, "MJPEG"}});
    script_->set_frame_interval(std::chrono::milliseconds(5));
    // One frame is enough, because the script repeats its last frame. Its 640 by 480 pixels match
    // the one format the camera lists, which is also what the start requests below ask for.
    script_->push_frame(camera_backend::solid_fake_frame(640, 480, 200, 40, 10));
    auto state = AppState::create({root_ / "projects", root_ / "recipes", root_ / "references",
                                   root_ / "Batches", root_ / "WorkflowRuns"},
                                  std::make_shared<camera_backend::FakeBackend>(script_));
    // A fatal failure here makes gtest skip the test body but still run TearDown, where resetting
    // the pointers that were not filled yet does nothing.
    ASSERT_TRUE(state) << state.error().message;
    state_ = std::move(*state);
    runtime_ = std::make_unique<CommandRuntime>(2, 2);
    dispatcher_ = std::make_unique<Dispatcher>(*state_, *runtime_, ApplicationHandle{});
  }
  void TearDown() override {
    // Taken down in reverse order of construction, so the dispatcher goes before the runtime and
    // state it was built on. The directories go last, once no object of the test is left to use
    // them.
    dispatcher_.reset();
    runtime_.reset();
    state_.reset();
    fs::remove_all(root_);
  }

  // Dispatches and waits for the one answer; none when the name is not handled.
  std::optional<CommandAnswer> call(std::string_view name, std::string_view body = "{}") {
    // The promise is shared with the callback because the two can end in either order: after a
    // timeout call() returns, and a late answer still needs a live promise to write to. A promise
    // cannot be copied, but a lambda holding a shared pointer to one can.
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto future = promise->get_future();
    // False means only that the name has no handler. A call refused for its arguments or its body
    // still returns true and delivers an answer of kind error.
    if (!dispatcher_->invoke_handler(name, body, [promise](CommandAnswer a) { promise->set_value(std::move(a)); })) {
      return std::nullopt;
    }
    // The limit turns a deadlock into a named failure instead of a hanging run. Callers that must
    // have an answer assert on the optional.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << name << " did not answer";
      return std::nullopt;
    }
    return future.get();
  }

  fs::path root_;
  std::shared_ptr<camera_backend::FakeScript> script_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandRuntime> runtime_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(DispatcherTest, NamesAreMatchedByteForByteAndUnbuiltCommandsAreUnknown) {
  // Three of these are near misses of get_system_status: other letter case, a trailing blank, a
  // cut-off name. A lookup that folded case, trimmed or accepted prefixes would answer one of
  // them.
  for (std::string_view name : {"Get_System_Status", "get_system_status ", "get_system", "", "plugin:dialog|open"}) {
    EXPECT_FALSE(call(name)) << name;
  }
  // Every declared row still without a handler is answered like an unknown name; the table
  // says which they are, so the test holds however many are built meanwhile.
  for (const CommandRow& row : command_table()) {
    if (!row.built()) EXPECT_FALSE(call(row.name)) << row.name;
  }
  // The counter-check: the exact name is answered, so the refusals above come from the names and
  // not from a dispatcher that refuses everything.
  EXPECT_TRUE(call("get_system_status"));
}

TEST_F(DispatcherTest, ArgumentRefusalsAnswerTheInvalidArgsText) {
  // The answer is the whole body, compared byte for byte with its JSON quotes: an argument refusal
  // is a plain JSON string, not an object with code, message and recoverable like the errors of
  // the commands themselves.
  struct Case {
    std::string_view command;
    std::string_view body;
    std::string_view answer;
  };
  // An array body counts as an object without the key, so `[true]` reads like `{}`. With two wrong
  // fields only the first is reported: cameraId 5 is named, width "x" is not. A fault inside a
  // nested object is reported under the outer argument, so a request without fps names `request`
  // and mentions the field only at the end.
  const Case cases[] = {
      {"set_preview_running", R"({"running":"true"})",
       R"("invalid args `running` for command `set_preview_running`: invalid type: string \"true\", expected a boolean")"},
      {"set_preview_running", "{}",
       R"("invalid args `running` for command `set_preview_running`: command set_preview_running missing required key running")"},
      {"set_preview_running", "[true]",
       R"("invalid args `running` for command `set_preview_running`: command set_preview_running missing required key running")"},
      {"list_camera_formats", R"({"cameraId":7})",
       R"("invalid args `cameraId` for command `list_camera_formats`: invalid type: integer `7`, expected a string")"},
      {"list_camera_formats", R"({})",
       R"("invalid args `cameraId` for command `list_camera_formats`: command list_camera_formats missing required key cameraId")"},
      {"start_camera", R"({"request":{"cameraId":5,"width":"x"}})",
       R"("invalid args `request` for command `start_camera`: invalid type: integer `5`, expected a string")"},
      {"start_camera", R"({"request":{"cameraId":"index:0","width":640,"height":480}})",
       R"("invalid args `request` for command `start_camera`: missing field `fps`")"},
      {"set_camera_control", R"({"update":{"id":"software:mirror","value":true}})",
       R"("invalid args `update` for command `set_camera_control`: invalid type: boolean `true`, expected f64")"},
      {"start_camera", R"({"other":1})",
       R"("invalid args `request` for command `start_camera`: command start_camera missing required key request")"},
  };
  for (const Case& c : cases) {
    auto answer = call(c.command, c.body);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(answer->kind, CommandAnswer::Kind::error) << c.body;
    EXPECT_EQ(answer->body, c.answer) << c.body;
  }
}

TEST_F(DispatcherTest, BodiesThatAreNotJsonOrNestTooDeeplyAreRefusedAndTheNextCallWorks) {
  // The body stops after the colon, its fifth character, hence column 5 in the message. A command
  // that needs no arguments still has its body parsed.
  auto broken = call("get_system_status", "{\"a\":");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->kind, CommandAnswer::Kind::error);
  EXPECT_EQ(broken->body,
            "\"invalid request body for command `get_system_status`: EOF while parsing a value at line 1 column 5\"");
  // The brackets are balanced, so this is well-formed JSON and only its depth of 10000 can be the
  // reason for refusing it.
  std::string deep = "{\"a\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
  auto nested = call("get_system_status", deep);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->kind, CommandAnswer::Kind::error);
  EXPECT_NE(nested->body.find("recursion limit exceeded"), std::string::npos) << nested->body;
  EXPECT_EQ(call("get_system_status")->kind, CommandAnswer::Kind::json);
}

TEST_F(DispatcherTest, SystemStatusOfTheSyntheticSource) {
  auto answer = call("get_system_status", "");
  ASSERT_TRUE(answer);
  // The full text is compared, so the names and order of the fields are fixed as well as their
  // values. No camera was started, so the size and rate are those of the synthetic source.
  EXPECT_EQ(answer->body,
            R"({"appVersion":"1.0.4","frameSource":"synthetic","frameWidth":1280,"frameHeight":720,"targetFps":12,"transport":"binary-ipc"})");
}

TEST_F(DispatcherTest, PausingThePreviewRefusesFramesUntilItResumes) {
  auto first = call("get_preview_frame");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->kind, CommandAnswer::Kind::bytes);
  // The packet starts with 8 bytes of magic and 32 of evidence identity, so a size above 40 shows
  // that image data follows.
  EXPECT_EQ(first->body.substr(0, 8), "KSTRPF01");
  EXPECT_GT(first->body.size(), 40u);

  // Unknown keys are ignored, even with nested values. The sequence is 1 because exactly one frame
  // was pulled before.
  auto paused = call("set_preview_running", R"({"running":false,"extra":[1,{"x":null}]})");
  EXPECT_EQ(paused->body, R"({"running":false,"lastSequence":1})");
  auto refused = call("get_preview_frame");
  EXPECT_EQ(refused->kind, CommandAnswer::Kind::error);
  EXPECT_EQ(refused->body,
            R"({"code":"preview_stopped","message":"Preview is stopped. Start it before requesting a frame.","recoverable":true})");
  // Still 1: the pull refused while the preview was paused used up no frame.
  EXPECT_EQ(call("set_preview_running", R"({"running":true})")->body, R"({"running":true,"lastSequence":1})");
  EXPECT_EQ(call("get_preview_frame")->kind, CommandAnswer::Kind::bytes);
}

TEST_F(DispatcherTest, AWorkUnitThatFailsAnswersItsTaskFailureAndLaterCallsWork) {
  // The fault is set for one command by name. The failure has to come back through the callback as
  // an ordinary error answer; if it were lost on the worker, call() would run into its timeout.
  runtime_->inject_work_unit_fault("list_cameras");
  auto failed = call("list_cameras");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->body,
            R"({"code":"camera_task_failed","message":"The camera task stopped unexpectedly: work unit panicked: injected work unit fault","recoverable":false})");
  runtime_->inject_work_unit_fault("");
  // Listing cameras takes the camera command lock, so a lock left held by the failed unit would
  // keep this second call from answering.
  auto listed = call("list_cameras");
  EXPECT_EQ(listed->kind, CommandAnswer::Kind::json);
  EXPECT_NE(listed->body.find("\"index:0\""), std::string::npos) << listed->body;
}

TEST_F(DispatcherTest, CameraStartsAreServedInCallOrder) {
  std::vector<std::shared_ptr<std::promise<CommandAnswer>>> answers;
  std::mutex order_mutex;
  std::vector<int> order;
  // The three starts are issued without waiting in between, so a later one can be pending while an
  // earlier one still runs. That is what gives the order something to prove.
  for (int i = 0; i < 3; ++i) {
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    answers.push_back(promise);
    std::string body = R"({"request":{"cameraId":"index:0","width":640,"height":480,"fps":)" +
                       std::to_string(30) + "}}";
    ASSERT_TRUE(dispatcher_->invoke_handler("start_camera", body, [promise, i, &order_mutex, &order](CommandAnswer a) {
      {
        // The index is recorded before the promise is set. The other way round, the test could see
        // the last answer and compare the order before the last index was in it. The callbacks
        // refer to locals of the test, which waits for the three answers below before it ends.
        std::lock_guard guard(order_mutex);
        order.push_back(i);
      }
      promise->set_value(std::move(a));
    }));
  }
  for (auto& promise : answers) {
    auto answer = promise->get_future().get();
    // Starting a camera that already runs is no error: the second and third starts answer a
    // running camera too.
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    EXPECT_NE(answer.body.find("\"lifecycle\":\"running\""), std::string::npos) << answer.body;
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(call("get_system_status")->body.find("\"frameSource\":\"native-camera\"") != std::string::npos, true);
  auto stopped = call("stop_camera");
  EXPECT_NE(stopped->body.find("\"lifecycle\":\"idle\""), std::string::npos) << stopped->body;
  // Going back to the synthetic source when the camera is already stopped answers the same body as
  // the stop did.
  EXPECT_EQ(call("use_synthetic_source")->body, stopped->body);
}

TEST_F(DispatcherTest, AControlChangeWithTheCameraStoppedIsRefusedButStartsANewGeneration) {
  auto before = state_->preview->state->generation();
  auto refused = call("set_camera_control", R"({"update":{"id":"software:brightness","value":3}})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, CommandAnswer::Kind::error);
  EXPECT_NE(refused->body.find("\"recoverable\":true"), std::string::npos) << refused->body;
  // The generation moves by exactly one although the change was refused, so evidence taken before
  // the attempt no longer counts as current.
  EXPECT_EQ(state_->preview->state->generation(), before + 1);
  // The count must return to zero on the failure path too; a count left standing would have later
  // frames refused with camera_control_pending.
  EXPECT_EQ(state_->preview->pending_camera_controls.load(), 0u);
}

// The camera work of the listings and source changes runs under the camera command lock;
// reading the controls takes no lock of the command layer (the capture thread serializes
// the requests it receives), so it answers while a camera operation holds that lock.
TEST_F(DispatcherTest, CameraWorkWaitsForTheCameraCommandLockButReadingControlsDoesNot) {
  struct Case {
    std::string_view command;
    std::string_view body;
    bool waits;
  };
  // The cases share one state, so their order matters: the control is changed after the start, and
  // the controls are read after the stop, which is why that last case answers camera_not_running.
  const Case cases[] = {
      {"list_cameras", "{}", true},
      {"list_camera_formats", R"({"cameraId":"index:0"})", true},
      {"start_camera", R"({"request":{"cameraId":"index:0","width":640,"height":480,"fps":30}})", true},
      {"set_camera_control", R"({"update":{"id":"software:brightness","value":3}})", true},
      {"stop_camera", "{}", true},
      {"list_camera_controls", "{}", false},
  };
  for (const Case& c : cases) {
    std::unique_lock held(state_->preview->camera_command_lock);
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto answer = promise->get_future();
    ASSERT_TRUE(dispatcher_->invoke_handler(c.command, c.body,
                                            [promise](CommandAnswer a) { promise->set_value(std::move(a)); }));
    if (c.waits) {
      // Silence for 300 ms while the test holds the lock, then an answer once it is released,
      // shows that the lock was what held the command back.
      EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << c.command;
      held.unlock();
    }
    // In the case that does not wait, the test still holds the lock at this point, so an answer
    // here proves the command did not need it.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.command;
    if (held.owns_lock()) held.unlock();
    if (!c.waits) {
      EXPECT_EQ(answer.get().body,
                R"({"code":"camera_not_running","message":"Connect a camera before reading or changing its controls.","recoverable":true})");
    }
  }
}

// The recipe checks read the frame size under the preview lock: the setup check takes the
// camera's own size as soon as it runs, the overview only a frame newer than the last
// control change, so right after a change it has no current frame.
TEST_F(DispatcherTest, RecipeChecksReadTheCameraSizeButTheOverviewWaitsForAFreshFrame) {
  ASSERT_TRUE(call("start_camera", R"({"request":{"cameraId":"index:0","width":640,"height":480,"fps":30}})"));
  const auto recipe = records::to_json(application::testing::complete_recipe());
  // Cuts the answer down to its readiness part, so the comparisons do not depend on what the
  // overview says before it.
  const auto overview_status = [&] {
    auto answer = call("get_workflow_overview", R"({"recipe":)" + recipe + R"(,"latestResultIsStale":false})");
    return answer ? answer->body.substr(answer->body.find(R"("readiness":)")) : std::string();
  };
  ASSERT_TRUE(camera_test::eventually([&] { return state_->preview->camera->latest_frame().has_value(); }));
  EXPECT_EQ(overview_status().find("Start camera preview"), std::string::npos);

  // Holds the capture thread inside a read. Until the release it can neither take the control
  // request nor publish a new frame, so the moment right after a change lasts as long as the
  // checks need.
  script_->push_blocking_read();
  ASSERT_TRUE(camera_test::eventually([&] { return script_->blocked_reads() == 1; }));
  auto changed = std::make_shared<std::promise<CommandAnswer>>();
  auto change = changed->get_future();
  // Sent without call(), which would wait for an answer that cannot come before the read is
  // released.
  ASSERT_TRUE(dispatcher_->invoke_handler("set_camera_control", R"({"update":{"id":"software:flip","value":1}})",
                                          [changed](CommandAnswer a) { changed->set_value(std::move(a)); }));
  ASSERT_TRUE(camera_test::eventually([&] { return !state_->preview->camera->latest_frame(); }));
  EXPECT_EQ(overview_status(),
            R"("readiness":{"status":"cannot-run","nextAction":"Start camera preview","summary":"No current frame is available."}})");
  auto validation = call("validate_recipe_setup", R"({"recipe":)" + recipe + "}");
  ASSERT_TRUE(validation);
  EXPECT_NE(validation->body.find("\"Current frame size: 640 \u00d7 480\""), std::string::npos) << validation->body;
  // Has to come before the wait below, because the change is answered only after the blocked read
  // returns.
  script_->release_blocked_reads();
  ASSERT_EQ(change.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace kestrum::app
