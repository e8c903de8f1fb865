// The workflow overview: one readiness row a rule (and rows where two rules apply, the first
// winning), the node tree of a complete recipe, and the node rules for missing parts.
#include "application/workflow/build_workflow_overview.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "application/workflow/check_recipe_setup.hpp"
#include "application/workflow/check_workflow_setup_can_run.hpp"
#include "application/workflow/recipes.hpp"

namespace kestrum::application::testing {
namespace {

using model::SetupReadinessStatus;
using model::WorkflowNodeStatus;

// One row of the readiness table: a change to a complete recipe, the frame and stale flag passed
// with it, and the readiness expected back. The name becomes part of the test name, so it has to
// be unique in the table and use only letters, digits or underscores.
struct ReadinessCase {
  const char* name;
  // Runs on the draft of a freshly built recipe, so no row sees another row's edits. Calling an
  // empty std::function throws, so a row that alters nothing passes unchanged instead.
  std::function<void(model::RecipeDraft&)> change;
  std::optional<model::Size> frame;
  bool stale;
  SetupReadinessStatus status;
  const char* next_action;
  const char* summary;
};

class Readiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(Readiness, FirstRuleThatAppliesDecides) {
  const ReadinessCase& c = GetParam();
  model::RecipeDocument recipe = complete_recipe();
  c.change(recipe.draft);
  auto overview = build_workflow_overview(recipe, c.frame, c.stale);
  ASSERT_TRUE(overview) << overview.error().message;
  EXPECT_EQ(overview->readiness.status, c.status);
  EXPECT_EQ(overview->readiness.next_action, c.next_action);
  EXPECT_EQ(overview->readiness.summary, c.summary);
  // The admission test refuses exactly what cannot run or failed its check.
  auto admitted = check_workflow_setup_can_run(*overview);
  // NeedsSetup alone does not decide admission. The FailedFinding and DraftWarning rows both
  // expect NeedsSetup, but the first has severity Failed and is refused, while the second only
  // warns and is admitted.
  const bool refused = c.status == SetupReadinessStatus::CannotRun ||
                       overview->validation.severity == model::RecipeValidationSeverity::Failed;
  EXPECT_EQ(!admitted, refused);
  if (!admitted) {
    EXPECT_EQ(admitted.error().code, "workflow_setup_cannot_run");
    // The refusal joins the two readiness texts, so the missing-frame row gives "No current frame
    // is available. Next action: Start camera preview".
    EXPECT_EQ(admitted.error().message, std::string(c.summary) + " Next action: " + c.next_action);
    EXPECT_TRUE(admitted.error().recoverable);
  }
}

void unchanged(model::RecipeDraft&) {}

// Leaves one stored line measurement, no auto tools, and Capture and Measure as the steps. ROIs,
// reference and calibration keep their values from the complete recipe, so a caller that wants
// them gone has to remove them itself.
void manual_only(model::RecipeDraft& d) {
  d.auto_measurement.tools.clear();
  d.inspection.enabled = false;
  d.manual_measurement.measurements = {manual_line("m1")};
  d.workflow_steps = {WorkflowStepType::Capture, WorkflowStepType::Measure};
}

// Rows follow the precedence of the rules: missing frame, manual-only recipe, failed finding,
// blocked preview, warning, no runnable branch, stale result, ready. Rows to which two rules apply
// hold that order in place.
INSTANTIATE_TEST_SUITE_P(
    Rules, Readiness,
    ::testing::Values(
        ReadinessCase{"NoFrameWhateverTheRecipe",
                      [](auto& d) {
                        // The recipe is manual-only too, yet the missing-frame texts are expected,
                        // which settles the order of the first two rules.
                        d.inspection.rois.clear();
                        manual_only(d);
                      },
                      std::nullopt, false, SetupReadinessStatus::CannotRun, "Start camera preview",
                      "No current frame is available."},
        ReadinessCase{"ManualMeasurementRecipe", manual_only, kFrame, false,
                      SetupReadinessStatus::CannotRun, "Use the Measurement workspace",
                      "Manual Measurement recipes do not replay operator pointer input."},
        ReadinessCase{"ManualMeasurementRecipeWithFailedFindings",
                      [](auto& d) {
                        // manual_only has to run first because it replaces the step list and would
                        // drop the Inspect step pushed below. The expected texts equal those of
                        // the plain manual recipe, so the manual rule outranks failed findings.
                        manual_only(d);
                        d.workflow_steps.push_back(WorkflowStepType::Inspect);
                      },
                      kFrame, false, SetupReadinessStatus::CannotRun,
                      "Use the Measurement workspace",
                      "Manual Measurement recipes do not replay operator pointer input."},
        ReadinessCase{"FailedFinding", [](auto& d) { d.inspection.rois.clear(); }, kFrame, false,
                      SetupReadinessStatus::NeedsSetup, "Draw at least one inspection ROI.",
                      "No ROI is defined for inspection."},
        ReadinessCase{"FailedFindingBeforeAWarning",
                      [](auto& d) {
                        // Draft mode gives a warning by itself. Both findings lead to NeedsSetup,
                        // so only the next action and the summary show which of them was chosen.
                        d.mode = model::RecipeMode::Draft;
                        d.inspection.rois.clear();
                      },
                      kFrame, false, SetupReadinessStatus::NeedsSetup,
                      "Draw at least one inspection ROI.", "No ROI is defined for inspection."},
        ReadinessCase{"BlockedPreviewWithWarningsOnly", [](auto& d) { d.workflow_steps.clear(); },
                      kFrame, false, SetupReadinessStatus::CannotRun,
                      "Resolve the blocked workflow step", "Execution preview is blocked."},
        ReadinessCase{"DraftWarning", [](auto& d) { d.mode = model::RecipeMode::Draft; }, kFrame,
                      false, SetupReadinessStatus::NeedsSetup,
                      "Configure Inspection or Measurement before production use.",
                      "Recipe mode is Draft."},
        ReadinessCase{"FrameMismatchWarning", unchanged, model::Size{640, 480}, false,
                      SetupReadinessStatus::NeedsSetup,
                      "Switch the camera to the recipe resolution or update the recipe.",
                      "Current frame 640 \u00d7 480 differs from recipe capture 1280 \u00d7 720."},
        // A warning comes before the runnable-branch rule: this recipe runs, measuring nothing.
        ReadinessCase{"WarningWithoutARunnableBranch",
                      [](auto& d) {
                        // The tool warning needs both changes: the same disabled tool beside a
                        // runnable inspection gives no finding. As the severity is only a warning,
                        // this setup is still admitted.
                        d.auto_measurement.tools.front().enabled = false;
                        d.workflow_steps = {WorkflowStepType::Capture, WorkflowStepType::Measure};
                      },
                      kFrame, false, SetupReadinessStatus::NeedsSetup,
                      "Enable at least one Auto Measurement tool or remove the Measure step.",
                      "No enabled Auto Measurement tools."},
        ReadinessCase{"NoRunnableBranch",
                      [](auto& d) { d.workflow_steps = {WorkflowStepType::Capture}; }, kFrame,
                      false, SetupReadinessStatus::CannotRun,
                      "Enable an Auto Measurement tool or schedule the Inspect step",
                      "Run Workflow schedules no automatic inspection or enabled Auto Measurement "
                      "branch; stored "
                      "manual measurement definitions are not replayed."},
        ReadinessCase{"StaleResult", unchanged, kFrame, true, SetupReadinessStatus::Ready,
                      "Run Workflow to update the result",
                      "Setup is ready; latest result is stale."},
        ReadinessCase{"Ready", unchanged, kFrame, false, SetupReadinessStatus::Ready,
                      "Run Workflow", "Setup is ready to run."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct NodeView {
  std::string id;
  WorkflowNodeStatus status;
  std::string message;
};

// Copies the direct children of the first root in tree order and does not descend further. at(0)
// throws on a tree without roots, where operator[] would be undefined.
std::vector<NodeView> children_of(const model::WorkflowOverview& overview) {
  std::vector<NodeView> views;
  for (const auto& node : overview.tree.roots.at(0).children)
    views.push_back({node.node_id, node.status, node.message});
  return views;
}

// Matches nodes by position, so each table fixes the order of the nodes as well as their content.
void expect_nodes(const model::WorkflowOverview& overview, const std::vector<NodeView>& expected) {
  const std::vector<NodeView> actual = children_of(overview);
  // The loop indexes both vectors with one counter, so equal sizes are required first. A failed
  // ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_EQ(actual[i].status, expected[i].status);
    EXPECT_EQ(actual[i].message, expected[i].message);
  }
}

TEST(WorkflowOverviewTree, CompleteRecipeHasEveryNodeReady) {
  auto overview = build_workflow_overview(complete_recipe(), kFrame, false);
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->tree.selected_node_id, "recipe");
  ASSERT_EQ(overview->tree.roots.size(), 1u);
  const model::WorkflowOverviewNode& root = overview->tree.roots[0];
  EXPECT_EQ(root.node_id, "recipe");
  EXPECT_EQ(root.title, "Recipe: Bracket A");
  EXPECT_EQ(root.status, WorkflowNodeStatus::Ready);
  EXPECT_EQ(root.message, "Recipe workflow is ready.");
  EXPECT_EQ(root.description,
            "Reusable workflow template for similar inspection or measurement jobs.");
  EXPECT_EQ(root.parameters, (std::vector<std::string>{"Mode: Mixed", "Workflow steps: 4",
                                                       "Schema: 1", "Revision: 4"}));
  // Later tests index the children directly and rely on this order: 4 is calibration, 5 is
  // measurement setup and 6 is the measure step.
  expect_nodes(
      *overview,
      {
          {"capture", WorkflowNodeStatus::Ready, "Ready"},
          {"roi", WorkflowNodeStatus::Ready, "ROI definitions are available."},
          {"reference", WorkflowNodeStatus::Ready,
           "Reference metadata and image asset are configured."},
          {"inspect", WorkflowNodeStatus::Ready, "Ready"},
          {"measurement-calibration", WorkflowNodeStatus::Ready, "Calibration is available."},
          {"measurement-setup", WorkflowNodeStatus::Ready, "Measurement setup is configured."},
          {"measure", WorkflowNodeStatus::Ready, "Ready"},
          {"export", WorkflowNodeStatus::Ready, "Ready"},
      });
  const auto& nodes = root.children;
  // Titles and parameters in the order of the nodes above. Calibration is required because the
  // enabled tool has a millimetre tolerance. The last two measurement titles say Auto because the
  // recipe measures with a tool; a manual-only recipe gets Measurement Setup and Measure.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"Camera / Capture",
       {"Recipe capture size: 1280 \u00d7 720", "Requested resolution: 1280x720"}},
      {"ROI Setup", {"ROI definitions: 2", "Valid ROI definitions: 2"}},
      {"Reference", {"Reference: reference-1"}},
      {"Inspect / Compare", {"ROI definitions: 2", "Alignment: Disabled"}},
      {"Calibration / Scale", {"Required: Yes", "Available: Yes"}},
      {"Auto Measurement Setup",
       {"Manual measurement items: 0", "Enabled Auto Measurement tools: 1"}},
      {"Auto Measure", {"Enabled auto tools: 1", "Manual definitions: 0"}},
      {"Export", {"PDF: Yes", "CSV: Yes", "Annotated image: No"}},
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].title, expected[i].first);
    EXPECT_EQ(nodes[i].parameters, expected[i].second) << nodes[i].node_id;
    EXPECT_TRUE(nodes[i].children.empty());
    EXPECT_FALSE(nodes[i].description.empty());
  }
  // The overview carries the whole result of the setup check for the same draft and frame.
  // Separate calls of complete_recipe have to give equal drafts for this to hold.
  EXPECT_EQ(overview->validation, *check_recipe_setup(complete_recipe().draft, kFrame));
}

TEST(WorkflowOverviewTree, NodesFollowTheirFindings) {
  model::RecipeDocument recipe = complete_recipe();
  recipe.draft.capture.enabled = false;
  // Alignment without its ROI marks the ROI node, although the inspection ROIs are untouched. The
  // Inspect node shows the reference error below instead of this one.
  recipe.draft.inspection.alignment.enabled = true;
  // Only the metadata path goes. The reference itself stays, so the message speaks of an
  // incomplete bundle and not of a missing image.
  recipe.draft.inspection.reference->metadata_relative_path.reset();
  // The Report step is still scheduled, so the export node warns; without the step it would be
  // Disabled.
  recipe.draft.report.enabled = false;
  recipe.draft.manual_measurement.calibration = calibration(50.0);
  auto overview = build_workflow_overview(recipe, kFrame, false);
  ASSERT_TRUE(overview);
  expect_nodes(
      *overview,
      {
          {"capture", WorkflowNodeStatus::Warning, "Capture step is not configured."},
          {"roi", WorkflowNodeStatus::Error,
           "Position alignment is enabled without an alignment ROI."},
          {"reference", WorkflowNodeStatus::Error,
           "Reference image bundle is missing its annotated image or metadata asset."},
          {"inspect", WorkflowNodeStatus::Error,
           "Reference image bundle is missing its annotated image or metadata asset."},
          {"measurement-calibration", WorkflowNodeStatus::Ready, "Calibration is available."},
          // Calibration findings warn the measure step, not the measurement nodes' own findings.
          {"measurement-setup", WorkflowNodeStatus::Ready, "Measurement setup is configured."},
          {"measure", WorkflowNodeStatus::Warning, "Warning"},
          {"export", WorkflowNodeStatus::Warning,
           "Report step exists, but report output is disabled."},
      });
  // One Error among the children is enough to block the root, even though the other nodes are only
  // Ready or Warning.
  EXPECT_EQ(overview->tree.roots[0].status, WorkflowNodeStatus::Error);
  EXPECT_EQ(overview->tree.roots[0].message, "Recipe workflow is blocked.");
}

TEST(WorkflowOverviewTree, PartsOutsideTheWorkflowAreDisabledOrLeftOut) {
  model::RecipeDocument recipe = complete_recipe();
  // With Capture as the only step, the inspect, measure, calibration and measurement setup nodes
  // leave the tree, although the tool and the calibration are still in the draft. The step list
  // decides this, not the stored content.
  recipe.draft.workflow_steps = {WorkflowStepType::Capture};
  // With Inspect scheduled, the missing ROIs and reference would be errors. Here their nodes stay
  // in the tree as Disabled.
  recipe.draft.inspection.rois.clear();
  recipe.draft.inspection.reference.reset();
  auto overview = build_workflow_overview(recipe, kFrame, false);
  ASSERT_TRUE(overview);
  expect_nodes(
      *overview,
      {
          {"capture", WorkflowNodeStatus::Ready, "Ready"},
          {"roi", WorkflowNodeStatus::Disabled, "ROI setup is not needed for this workflow."},
          {"reference", WorkflowNodeStatus::Disabled, "Reference is not needed for this workflow."},
          {"export", WorkflowNodeStatus::Disabled,
           "Step is not included in the execution preview."},
      });
  EXPECT_EQ(overview->tree.roots[0].children[2].parameters,
            std::vector<std::string>{"Reference: Not configured"});
}

// One recipe is built three times with edits in between: refused by content validation, then
// accepted without a frame, then stripped of its last measurement. Each build relies on the edits
// made before it.
TEST(WorkflowOverviewTree, MissingPartsAreErrorsAndManualOnlyIsPreview) {
  model::RecipeDocument recipe = complete_recipe();
  manual_only(recipe.draft);
  // These lines have to follow manual_only, which sets the steps and inspection.enabled and would
  // overwrite them.
  recipe.draft.workflow_steps = {WorkflowStepType::Inspect, WorkflowStepType::Measure};
  recipe.draft.inspection.enabled = true;
  recipe.draft.inspection.rois = {named_roi("roi-1", "Label", {100, 100, 0, 0})};
  recipe.draft.inspection.reference.reset();
  recipe.draft.manual_measurement.calibration.reset();
  // The blanks pass validation and come back unchanged in the capture node, where the label's own
  // space is followed by the two stored ones.
  recipe.draft.capture.requested_resolution = "  1280x720 ";
  auto overview = build_workflow_overview(recipe, kFrame, false);
  // A zero-sized ROI is content validation's refusal.
  ASSERT_FALSE(overview);
  EXPECT_EQ(overview.error().code, "roi_too_small");

  recipe.draft.inspection.rois.front().rect = {100, 100, 20, 20};
  // A missing frame does not stop the tree from being built; it bears on the readiness, which this
  // test leaves out.
  overview = build_workflow_overview(recipe, std::nullopt, false);
  ASSERT_TRUE(overview) << overview.error().message;
  // Capture is not a step here, yet its node is Ready, while export is Disabled for the same
  // reason. The missing calibration gives Preview and not a warning, because only manual
  // definitions would use it.
  expect_nodes(
      *overview,
      {
          {"capture", WorkflowNodeStatus::Ready, "Step is not included in the execution preview."},
          {"roi", WorkflowNodeStatus::Ready, "ROI definitions are available."},
          {"reference", WorkflowNodeStatus::Error,
           "Reference image is not available in the recipe."},
          {"inspect", WorkflowNodeStatus::Error, "Reference image is not available in the recipe."},
          {"measurement-calibration", WorkflowNodeStatus::Preview,
           "Manual measurement definitions are stored, but Run Workflow does not replay manual "
           "pointer input."},
          {"measurement-setup", WorkflowNodeStatus::Ready, "Measurement setup is configured."},
          {"measure", WorkflowNodeStatus::Preview,
           "Manual measurement definitions are retained for the Measure workspace and are not "
           "replayed by Run "
           "Workflow."},
          {"export", WorkflowNodeStatus::Disabled,
           "Step is not included in the execution preview."},
      });
  const auto& nodes = overview->tree.roots[0].children;
  EXPECT_EQ(nodes[0].parameters[1], "Requested resolution:   1280x720 ");
  EXPECT_EQ(nodes[5].title, "Measurement Setup");
  EXPECT_EQ(nodes[6].title, "Measure");
  EXPECT_EQ(nodes[4].parameters, (std::vector<std::string>{"Required: Yes", "Available: No"}));

  // With neither a tool nor a manual measurement the setup node fails. Nothing is left that needs
  // a scale, so the calibration node moves from Preview to Disabled.
  recipe.draft.manual_measurement.measurements.clear();
  overview = build_workflow_overview(recipe, kFrame, false);
  ASSERT_TRUE(overview);
  EXPECT_EQ(children_of(*overview)[5].status, WorkflowNodeStatus::Error);
  EXPECT_EQ(children_of(*overview)[5].message,
            "Measurement setup needs at least one usable definition.");
  EXPECT_EQ(children_of(*overview)[4].status, WorkflowNodeStatus::Disabled);
  EXPECT_EQ(children_of(*overview)[4].message,
            "Calibration is not required by the configured tools.");
  EXPECT_EQ(children_of(*overview)[6].status, WorkflowNodeStatus::Error);
}

TEST(WorkflowOverviewTree, CalibrationNodeNeedsAScaleForAnyUnitButPixels) {
  struct Case {
    const char* unit;
    bool tolerance_enabled;
    bool required;
  };
  // "PX" and "px" both count as pixels, so case is ignored there. mm and um need a scale, and the
  // last case shows that a tolerance switched off needs none, whatever its unit.
  for (const Case& c : {Case{"PX", true, false}, Case{"px", true, false}, Case{"mm", true, true},
                        Case{"um", true, true}, Case{"mm", false, false}}) {
    SCOPED_TRACE(std::string(c.unit) + (c.tolerance_enabled ? "" : " disabled"));
    model::RecipeDocument recipe = complete_recipe();
    // Removed in each case, so Available stays No and the node's status depends only on whether a
    // scale is required.
    recipe.draft.manual_measurement.calibration.reset();
    recipe.draft.auto_measurement.tools.front().tolerance->unit = c.unit;
    recipe.draft.auto_measurement.tools.front().tolerance->enabled = c.tolerance_enabled;
    auto overview = build_workflow_overview(recipe, kFrame, false);
    ASSERT_TRUE(overview) << overview.error().message;
    const auto& node = overview->tree.roots[0].children[4];
    ASSERT_EQ(node.node_id, "measurement-calibration");
    EXPECT_EQ(node.status, c.required ? WorkflowNodeStatus::Warning : WorkflowNodeStatus::Disabled);
    EXPECT_EQ(
        node.parameters,
        (std::vector<std::string>{c.required ? "Required: Yes" : "Required: No", "Available: No"}));
    EXPECT_EQ(node.message,
              c.required
                  ? "Enabled Auto Measurement requires calibration for millimeter tolerances."
                  : "Calibration is not required by the configured tools.");
  }
}

TEST(WorkflowOverviewTree, ContentValidationErrorIsTheAnswer) {
  model::RecipeDocument recipe = complete_recipe();
  // The selected id has to name a tool in the draft. Content validation refuses this one, and its
  // error is returned in place of an overview, so there is neither a tree nor a readiness to read.
  recipe.draft.auto_measurement.selected_tool_id = "no-such-tool";
  auto overview = build_workflow_overview(recipe, kFrame, false);
  ASSERT_FALSE(overview);
  EXPECT_EQ(overview.error().code, "recipe_selected_tool_missing");
}

}  // namespace
}  // namespace kestrum::application::testing
