// The recipe checks driven through kestrum-studio --headless: a recipe made for 1280 × 720
// checked against the folder camera's 640 × 480 frames and against the synthetic source, a
// broken recipe for each finding of the setup check, and the refusals: content validation as
// the command's error, unreadable arguments as the invalid-args text.
#include <gtest/gtest.h>

#include "application/workflow/build_recipe_execution_preview.hpp"
#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_recipe_setup.hpp"
#include "application/workflow/recipes.hpp"
#include "shell/measurement_host/host_fixture.hpp"
#include "records/recipe.hpp"
#include "records/recipe_validation.hpp"
#include "records/workflow.hpp"

namespace kestrum::testing {
namespace {

using application::testing::complete_recipe;

class RecipeCheckHostTest : public HostFixture {
 protected:
  // `extra` is pasted right after the recipe inside the same object, so it must be empty or begin
  // with a comma.
  json::Value check(const std::string& command, const model::RecipeDocument& recipe,
                    const std::string& extra = "") {
    return call(command, R"({"recipe":)" + records::to_json(recipe) + extra + "}");
  }
  static std::vector<std::string> strings(const json::Value& list) {
    std::vector<std::string> texts;
    for (const json::Value& v : list.as_array()) texts.push_back(v.as_string());
    return texts;
  }
  // Keeps the order of the issues and any repeats, so comparing the list also fixes the order in
  // which the findings are reported.
  static std::vector<std::string> codes(const json::Value& validation) {
    std::vector<std::string> found;
    for (const json::Value& issue : at(validation, "issues").as_array())
      found.push_back(at(issue, "code").as_string());
    return found;
  }
};

TEST_F(RecipeCheckHostTest, ARecipeForAnotherSizeOnTheCamera) {
  start_with_camera();
  const model::RecipeDocument recipe = complete_recipe();
  // The size the camera delivers, given to the application functions called directly below, so
  // that both sides judge the recipe against the same frame.
  const model::Size camera{kWidth, kHeight};

  json::Value validation = check("validate_recipe_setup", recipe);
  const json::Value* setup = ok(validation);
  ASSERT_NE(setup, nullptr) << text(validation);
  // One difference in size gives two findings: the capture step no longer fits, and the
  // calibration behind the measuring tool has to be checked again. Both are warnings, so the
  // overall severity is "warning".
  EXPECT_EQ(codes(*setup),
            (std::vector<std::string>{"capture_frame_mismatch", "auto_calibration_quality_check"}));
  EXPECT_EQ(at(*setup, "severity").as_string(), "warning");
  const std::vector<std::string> lines = strings(at(*setup, "summaryLines"));
  // The lines are looked up one by one, wherever they stand in the summary. Adjacent literals are
  // joined by the compiler, so a text split over several rows is one line.
  for (const char* line :
       {"Current frame size: 640 \u00d7 480",
        "Capture check: Warning - current frame size differs from recipe.",
        "Calibration quality: Check - Frame size changed. Recheck calibration.", "Setup: Warning",
        "Capture: Warning - Current frame 640 \u00d7 480 differs from recipe capture 1280 \u00d7 "
        "720.",
        "Calibration: Warning - Auto Measurement tool 'Bar width' calibration quality is Check: "
        "Frame "
        "size changed. Recheck calibration."}) {
    EXPECT_TRUE(application::testing::has_line(lines, line)) << line;
  }
  // The answer is the check on the camera's size, encoded whole.
  EXPECT_EQ(
      text(*setup),
      text(*json::parse(records::to_json(*application::check_recipe_setup(recipe.draft, camera)))));

  json::Value previewed = check("preview_recipe_execution", recipe);
  const json::Value* preview = ok(previewed);
  ASSERT_NE(preview, nullptr) << text(previewed);
  EXPECT_EQ(at(*preview, "severity").as_string(), "warning");
  std::vector<std::string> severities;
  // Each step is folded into one string of type, severity and status text, so a mismatch prints
  // the whole list in one go.
  for (const json::Value& step : at(*preview, "steps").as_array()) {
    severities.push_back(at(step, "stepType").as_string() + " " + at(step, "severity").as_string() +
                         " " + at(step, "statusText").as_string());
  }
  // Only the steps that depend on the frame size warn. Inspection and report stay ready, so one
  // warning does not spread to every step.
  EXPECT_EQ(severities,
            (std::vector<std::string>{"capture warning Warning", "inspect ready Ready",
                                      "measure warning Warning", "report ready Ready"}));
  // The same preview is built in this process and compared whole. Its JSON is parsed and written
  // again by the same writer as the answer, so layout cannot cause a difference.
  EXPECT_EQ(text(*preview),
            text(*json::parse(records::to_json(
                *application::build_recipe_execution_preview(recipe.draft, camera)))));

  // The stale flag is set here and passed as true to the direct call at the end; the two must
  // agree for the whole comparison to hold.
  json::Value overview = check("get_workflow_overview", recipe, R"(,"latestResultIsStale":true)");
  const json::Value* built = ok(overview);
  ASSERT_NE(built, nullptr) << text(overview);
  const json::Value& readiness = at(*built, "readiness");
  // Warnings alone are enough to keep the workflow from being ready, and the next action names the
  // mismatch in size as the thing to settle.
  EXPECT_EQ(at(readiness, "status").as_string(), "needs-setup");
  EXPECT_EQ(at(readiness, "nextAction").as_string(),
            "Switch the camera to the recipe resolution or update the recipe.");
  EXPECT_EQ(at(readiness, "summary").as_string(),
            "Current frame 640 \u00d7 480 differs from recipe capture 1280 \u00d7 720.");
  const json::Value& root = at(at(*built, "tree"), "roots").as_array().at(0);
  EXPECT_EQ(at(root, "status").as_string(), "warning");
  std::vector<std::string> nodes;
  for (const json::Value& node : at(root, "children").as_array()) {
    nodes.push_back(at(node, "nodeId").as_string() + " " + at(node, "status").as_string());
  }
  // The calibration node stays ready although the measure node warns about the calibration's
  // quality: the warning is shown at the step that uses it. The root above takes on the warning of
  // its children.
  EXPECT_EQ(nodes, (std::vector<std::string>{"capture warning", "roi ready", "reference ready",
                                             "inspect ready", "measurement-calibration ready",
                                             "measurement-setup ready", "measure warning",
                                             "export ready"}));
  EXPECT_EQ(text(*built), text(*json::parse(records::to_json(
                              *application::build_workflow_overview(recipe, camera, true)))));
  finish();
}

TEST_F(RecipeCheckHostTest, SyntheticSourceMatchesTheRecipeSize) {
  start_synthetic();
  json::Value validation = check("validate_recipe_setup", complete_recipe());
  ASSERT_NE(ok(validation), nullptr) << text(validation);
  // The synthetic frames have the recipe's own size, 1280 × 720, so the same recipe that warned on
  // the camera passes here without any change.
  EXPECT_TRUE(application::testing::has_line(strings(at(*ok(validation), "summaryLines")),
                                             "Capture check: OK"));
  EXPECT_EQ(at(*ok(validation), "severity").as_string(), "passed");
  json::Value overview =
      check("get_workflow_overview", complete_recipe(), R"(,"latestResultIsStale":false)");
  ASSERT_NE(ok(overview), nullptr) << text(overview);
  EXPECT_EQ(
      text(at(*ok(overview), "readiness")),
      canonical(
          R"({"status":"ready","nextAction":"Run Workflow","summary":"Setup is ready to run."})"));
  finish();
}

TEST_F(RecipeCheckHostTest, EachBrokenPartGivesItsFindings) {
  start_synthetic();
  for (const application::testing::DraftCase& c :
       application::testing::one_draft_per_issue_code()) {
    SCOPED_TRACE(c.name);
    // A fresh recipe for each case, so that one broken part does not carry over into the next.
    model::RecipeDocument recipe = complete_recipe();
    c.change(recipe.draft);
    json::Value answer = check("validate_recipe_setup", recipe);
    ASSERT_NE(ok(answer), nullptr) << text(answer);
    // The full list is compared, so a change that sets off a further finding must name it in its
    // case as well.
    EXPECT_EQ(codes(*ok(answer)), c.codes);
  }
  finish();
}

TEST_F(RecipeCheckHostTest, ValidationErrorsAndUnreadableArgumentsAreRefused) {
  start_synthetic();
  // All three commands must refuse such a draft with the same code, whichever one the caller tries
  // first. The stale flag is sent to each of them, though only the overview needs it; the other
  // two still get as far as the content check.
  for (const application::testing::RefusedDraft& c :
       application::testing::drafts_refused_by_content_validation()) {
    model::RecipeDocument recipe = complete_recipe();
    c.change(recipe.draft);
    for (const char* command :
         {"validate_recipe_setup", "preview_recipe_execution", "get_workflow_overview"}) {
      SCOPED_TRACE(std::string(c.code) + " " + command);
      json::Value answer = check(command, recipe, R"(,"latestResultIsStale":false)");
      EXPECT_EQ(error_code(answer), c.code);
      EXPECT_TRUE(at(at(answer, "error"), "recoverable").as_bool());
    }
  }

  // A good recipe, so that in the rows that use it only the stale flag can be the reason for the
  // refusal.
  const std::string recipe = records::to_json(complete_recipe());
  struct Refusal {
    const char* command;
    std::string args;
    const char* key;
  };
  // The key is the top-level argument at fault: a recipe that lacks most of its fields is still
  // reported as "recipe", not by the field inside it. The flag is refused when it is missing, when
  // it is the text "true" and when it is null, so it has no default.
  const std::vector<Refusal> refusals{
      {"validate_recipe_setup", R"({"recipe":5})", "recipe"},
      {"preview_recipe_execution", R"({"recipe":{"schemaVersion":1}})", "recipe"},
      {"preview_recipe_execution", "{}", "recipe"},
      {"get_workflow_overview", R"({"recipe":)" + recipe + "}", "latestResultIsStale"},
      {"get_workflow_overview", R"({"recipe":)" + recipe + R"(,"latestResultIsStale":"true"})",
       "latestResultIsStale"},
      {"get_workflow_overview", R"({"recipe":)" + recipe + R"(,"latestResultIsStale":null})",
       "latestResultIsStale"},
  };
  for (const Refusal& r : refusals) {
    // Some arguments contain a whole recipe, so the trace shows just the first 60 characters; a
    // shorter text is shown in full.
    SCOPED_TRACE(r.args.substr(0, 60));
    json::Value answer = call(r.command, r.args);
    const json::Value& error = at(answer, "error");
    ASSERT_TRUE(error.is_string()) << text(answer);
    // The text is fixed up to the colon, naming the argument and the command. The reason after it
    // is left open.
    EXPECT_TRUE(error.as_string().starts_with("invalid args `" + std::string(r.key) +
                                              "` for command `" + r.command + "`: "))
        << error.as_string();
  }
  finish();
}

}  // namespace
}  // namespace kestrum::testing
