// The workflow overview (see build_workflow_overview.hpp). The setup check runs once and its
// findings serve the execution preview too: both would see the same draft and frame size.
#include "application/workflow/build_workflow_overview.hpp"

#include <algorithm>
#include <functional>

#include "application/workflow/build_recipe_execution_preview.hpp"
#include "application/workflow/check_recipe_setup.hpp"
#include "application/workflow/recipe_setup_facts.hpp"
#include "base/ascii_case.hpp"
#include "domain/library/derive_recipe_automation_role.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

using model::AutoMeasurementToolType;
using model::RecipeExecutionPreviewSeverity;
using model::RecipeValidationCategory;
using model::RecipeValidationIssue;
using model::RecipeValidationSeverity;
using model::SetupReadinessStatus;
using model::WorkflowNodeStatus;
using model::WorkflowStepType;

using IssueFilter = std::function<bool(const RecipeValidationIssue&)>;

// Derives the whole workflow overview from one setup check: the execution preview, a readiness
// verdict and a tree of status nodes under a recipe root. The check runs first, the preview is
// built from it, and both feed readiness_of and NodeBuilder. Most nodes start from a fallback
// status taken from the draft, which a preview step or the worst finding chosen by an IssueFilter
// can override, while the first such finding can supply the message. NodeBuilder holds references
// to the draft, the check and the preview, so the check is moved into the result only after the
// last node is made.
IssueFilter of_category(RecipeValidationCategory category) {
  return [category](const RecipeValidationIssue& issue) { return issue.category == category; };
}

// Inspection findings about the ROIs or the reference, told apart by their codes.
IssueFilter inspection_code_containing(std::string_view word) {
  // Captures only the view, so the word's text must outlive the filter; the callers here pass
  // string literals. The search is case-sensitive and matches anywhere in the code, so a code
  // containing both "roi" and "reference" counts for both nodes.
  return [word](const RecipeValidationIssue& issue) {
    return issue.category == RecipeValidationCategory::Inspection &&
           issue.code.find(word) != std::string::npos;
  };
}

// The pointer refers into setup.issues and is null when nothing matches; it is good only while
// that list lives unchanged.
const RecipeValidationIssue* first_issue(const model::RecipeValidationResult& setup,
                                         const IssueFilter& filter) {
  const auto found = std::ranges::find_if(setup.issues, filter);
  return found == setup.issues.end() ? nullptr : &*found;
}

const RecipeValidationIssue* first_of_severity(const model::RecipeValidationResult& setup,
                                               RecipeValidationSeverity severity) {
  return first_issue(
      setup, [severity](const RecipeValidationIssue& issue) { return issue.severity == severity; });
}

// Error when a finding failed, warning when one warns, else the fallback.
WorkflowNodeStatus status_of_findings(const model::RecipeValidationResult& setup,
                                      const IssueFilter& filter, WorkflowNodeStatus fallback) {
  RecipeValidationSeverity worst = RecipeValidationSeverity::Passed;
  for (const RecipeValidationIssue& issue : setup.issues) {
    // Relies on the enumerators rising from Passed through Warning to Failed. The order of the
    // findings has no effect: Warning then Failed and Failed then Warning both give Error.
    if (filter(issue)) worst = std::max(worst, issue.severity);
  }
  if (worst == RecipeValidationSeverity::Failed) return WorkflowNodeStatus::Error;
  if (worst == RecipeValidationSeverity::Warning) return WorkflowNodeStatus::Warning;
  return fallback;
}

struct NodeState {
  WorkflowNodeStatus status;
  std::string message;
};

// Takes the first match in list order, not the worst, and leaves the status alone; without a match
// the message stays as it was.
void replace_with_first_finding(NodeState& state, const model::RecipeValidationResult& setup,
                                const IssueFilter& filter) {
  if (const RecipeValidationIssue* issue = first_issue(setup, filter))
    state.message = issue->message;
}

// The nodes that stand for a workflow step take the first preview step of their type.
NodeState step_rule(const model::RecipeExecutionPreview& preview,
                    const model::RecipeValidationResult& setup, WorkflowStepType type,
                    RecipeValidationCategory category, WorkflowNodeStatus fallback) {
  // For Measure this is narrower than the preview step's own categories: a calibration warning
  // turns the step, and so the node, to Warning, while the message search looks at measurement
  // findings only and otherwise keeps the step's status word.
  const IssueFilter filter = of_category(category);
  NodeState state{fallback, "Step is not included in the execution preview."};
  const auto step =
      std::ranges::find(preview.steps, type, &model::RecipeExecutionPreviewStep::step_type);
  if (step != preview.steps.end()) {
    state.message = step->status_text;
    switch (step->severity) {
      case RecipeExecutionPreviewSeverity::Warning:
        state.status = WorkflowNodeStatus::Warning;
        break;
      case RecipeExecutionPreviewSeverity::Blocked:
        state.status = WorkflowNodeStatus::Error;
        break;
      case RecipeExecutionPreviewSeverity::Ready:
        // Only a Ready step leaves room for the fallback, so a status such as Preview or
        // NotConfigured cannot hide a warning or a block that the preview step reports.
        state.status = status_of_findings(setup, filter, fallback);
        break;
    }
  }
  // Done last so that a finding's own text wins over the status word set above.
  replace_with_first_finding(state, setup, filter);
  return state;
}

model::WorkflowOverviewNode make_node(std::string_view id, std::string title, NodeState state,
                                      std::string_view description,
                                      std::vector<std::string> parameters) {
  // Fields are set by position, with the fixed description before the state's message; both are
  // strings, so swapping them would still compile. Children start empty and are added later, to
  // the root.
  return model::WorkflowOverviewNode{std::string(id),
                                     std::move(title),
                                     state.status,
                                     std::string(description),
                                     std::move(state.message),
                                     std::move(parameters),
                                     {}};
}

bool is_pixel_unit(std::string_view unit) {
  return base::equals_ignoring_ascii_case(unit, "px");
}

// An enabled tool judging against an enabled tolerance in anything but pixels needs a scale.
bool auto_needs_calibration(const model::RecipeDraft& draft) {
  // An absent or disabled tolerance needs nothing. The unit comparison ignores case, so "PX"
  // counts as pixels, while an empty unit does not and asks for calibration.
  const auto needs = [](const std::optional<model::AutoMeasurementTolerance>& tolerance) {
    return tolerance && tolerance->enabled && !is_pixel_unit(tolerance->unit);
  };
  return std::ranges::any_of(
      draft.auto_measurement.tools, [&](const model::AutoMeasurementTool& tool) {
        if (!tool.enabled ||
            tool.evaluation_mode != model::AutoMeasurementEvaluationMode::ToleranceCheck)
          return false;
        // This tool type is judged by its width and height tolerances, and the plain tolerance is
        // not looked at. Width in "px" with height in "mm" is enough to need calibration.
        if (tool.tool_type == AutoMeasurementToolType::RectangleWidthHeight) {
          return needs(tool.width_tolerance) || needs(tool.height_tolerance);
        }
        return needs(tool.tolerance);
      });
}

// The first condition that holds decides, so the order is a ranking: no frame, the
// ManualMeasurementLegacy role, a failed finding, a blocked preview, a warning, nothing to run,
// and last the two ready answers. Testing warnings before failures, for example, would hide a
// required step behind an optional one.
model::SetupReadiness readiness_of(const model::RecipeDocument& recipe,
                                   const std::optional<model::Size>& frame_size,
                                   bool latest_result_is_stale,
                                   const model::RecipeValidationResult& setup,
                                   const model::RecipeExecutionPreview& preview) {
  using enum SetupReadinessStatus;
  const auto issue_readiness = [](const RecipeValidationIssue& issue, std::string_view fallback) {
    return model::SetupReadiness{NeedsSetup, issue.next_action.value_or(std::string(fallback)),
                                 issue.message};
  };
  if (!frame_size) return {CannotRun, "Start camera preview", "No current frame is available."};
  if (domain::derive_recipe_automation_role(recipe) ==
      model::RecipeAutomationRole::ManualMeasurementLegacy) {
    return {CannotRun, "Use the Measurement workspace",
            "Manual Measurement recipes do not replay operator pointer input."};
  }
  if (const RecipeValidationIssue* failed =
          first_of_severity(setup, RecipeValidationSeverity::Failed)) {
    return issue_readiness(*failed, "Complete the required recipe setup.");
  }
  // Failed findings have already returned, so what is left is a block without one, such as a
  // workflow with no steps.
  if (preview.severity == RecipeExecutionPreviewSeverity::Blocked) {
    return {CannotRun, "Resolve the blocked workflow step", "Execution preview is blocked."};
  }
  if (const RecipeValidationIssue* warning =
          first_of_severity(setup, RecipeValidationSeverity::Warning)) {
    return issue_readiness(*warning, "Review the setup warning.");
  }
  // Comes after the warning test, so a recipe with both a warning and no runnable branch is told
  // about the warning first.
  if (!has_runnable_branch(recipe.draft)) {
    return {CannotRun, "Enable an Auto Measurement tool or schedule the Inspect step",
            "Run Workflow schedules no automatic inspection or enabled Auto Measurement branch; "
            "stored manual measurement definitions are not replayed."};
  }
  if (latest_result_is_stale)
    return {Ready, "Run Workflow to update the result", "Setup is ready; latest result is stale."};
  return {Ready, "Run Workflow", "Setup is ready to run."};
}

// Makes the child nodes from one shared set of inputs. It owns none of them, so the recipe, setup
// and preview must outlive it; its methods only read, so they can be called in any order.
class NodeBuilder {
 public:
  NodeBuilder(const model::RecipeDocument& recipe, const model::RecipeValidationResult& setup,
              const model::RecipeExecutionPreview& preview)
      : draft_(recipe.draft),
        setup_(setup),
        preview_(preview),
        inspects_(schedules(draft_, WorkflowStepType::Inspect)),
        enabled_tools_(enabled_tool_count(draft_)),
        manual_count_(draft_.manual_measurement.measurements.size()) {}

  model::WorkflowOverviewNode capture() const {
    const model::CaptureDefinition& capture = draft_.capture;
    // NotConfigured for a disabled capture is just the fallback: a warning or blocked Capture step
    // in the preview overrides it.
    return make_node(
        "capture", "Camera / Capture",
        step_rule(preview_, setup_, WorkflowStepType::Capture, RecipeValidationCategory::Capture,
                  capture.enabled ? WorkflowNodeStatus::Ready : WorkflowNodeStatus::NotConfigured),
        "Defines the frame size expected by this recipe.",
        {"Recipe capture size: " + size_text(capture.frame_size),
         "Requested resolution: " + capture.requested_resolution});
  }

  model::WorkflowOverviewNode roi() const {
    const std::vector<model::NamedRoi>& rois = draft_.inspection.rois;
    // Counts only rectangles with both sides nonzero, so 40 x 0 is left out. The count is shown as
    // a parameter and does not affect the node's status.
    const auto valid = std::ranges::count_if(
        rois, [](const model::NamedRoi& r) { return r.rect.width != 0 && r.rect.height != 0; });
    return make_node(
        "roi", "ROI Setup",
        inspection_part("roi", rois.empty(), "ROI setup is not needed for this workflow.",
                        "ROI definitions are available."),
        "Regions that define what inspection compares.",
        {"ROI definitions: " + std::to_string(rois.size()),
         "Valid ROI definitions: " + std::to_string(valid)});
  }

  model::WorkflowOverviewNode reference() const {
    const std::optional<model::ReferenceAsset>& reference = draft_.inspection.reference;
    return make_node(
        "reference", "Reference",
        inspection_part("reference", !reference, "Reference is not needed for this workflow.",
                        "Reference metadata and image asset are configured."),
        "Golden image used by ROI comparison.",
        {"Reference: " + (reference ? reference->id : std::string("Not configured"))});
  }

  model::WorkflowOverviewNode inspect() const {
    const model::InspectionDefinition& inspection = draft_.inspection;
    // A comparison needs both ROIs and a reference, so lacking either makes the fallback Error
    // even when no finding reports it.
    const bool incomplete = inspection.rois.empty() || !inspection.reference;
    return make_node(
        "inspect", "Inspect / Compare",
        step_rule(preview_, setup_, WorkflowStepType::Inspect, RecipeValidationCategory::Inspection,
                  incomplete ? WorkflowNodeStatus::Error : WorkflowNodeStatus::Ready),
        "Compares configured ROI areas against the saved reference.",
        {"ROI definitions: " + std::to_string(inspection.rois.size()),
         "Alignment: " + std::string(enabled_text(inspection.alignment.enabled))});
  }

  model::WorkflowOverviewNode measurement_calibration() const {
    const bool available = draft_.manual_measurement.calibration.has_value();
    const bool manual_needs = manual_needs_calibration(draft_);
    const bool auto_needs = auto_needs_calibration(draft_);
    NodeState state{WorkflowNodeStatus::Disabled,
                    "Calibration is not required by the configured tools."};
    // An existing calibration settles the status whatever the tools need. Without one, the
    // automatic need outranks the manual one, because manual items are not replayed by a run and
    // so earn only Preview.
    if (available) {
      state = {WorkflowNodeStatus::Ready, "Calibration is available."};
    } else if (auto_needs) {
      state = {WorkflowNodeStatus::Warning,
               "Enabled Auto Measurement requires calibration for millimeter tolerances."};
    } else if (manual_needs) {
      state = {WorkflowNodeStatus::Preview, std::string(kManualNotReplayedLine)};
    }
    return make_node("measurement-calibration", "Calibration / Scale", std::move(state),
                     "Scale calibration used by physical measurement tools.",
                     {"Required: " + std::string(yes_no(manual_needs || auto_needs)),
                      "Available: " + std::string(yes_no(available))});
  }

  model::WorkflowOverviewNode measurement_setup() const {
    NodeState state{WorkflowNodeStatus::Error,
                    "Measurement setup needs at least one usable definition."};
    // One enabled tool or one manual item is enough. With neither, the node stays Error without
    // consulting the findings.
    if (enabled_tools_ > 0 || manual_count_ > 0) {
      state = {status_of_findings(setup_, of_category(RecipeValidationCategory::Measurement),
                                  WorkflowNodeStatus::Ready),
               "Measurement setup is configured."};
    }
    return make_node(
        "measurement-setup", enabled_tools_ > 0 ? "Auto Measurement Setup" : "Measurement Setup",
        std::move(state), "Saved measurement definitions that define what will be measured.",
        {"Manual measurement items: " + std::to_string(manual_count_),
         "Enabled Auto Measurement tools: " + std::to_string(enabled_tools_)});
  }

  model::WorkflowOverviewNode measure() const {
    // With no enabled tools and two manual items the fallback is Preview; with none of either it
    // is Error.
    const WorkflowNodeStatus fallback = enabled_tools_ > 0  ? WorkflowNodeStatus::Ready
                                        : manual_count_ > 0 ? WorkflowNodeStatus::Preview
                                                            : WorkflowNodeStatus::Error;
    NodeState state = step_rule(preview_, setup_, WorkflowStepType::Measure,
                                RecipeValidationCategory::Measurement, fallback);
    // Comes after step_rule and so replaces even a finding's text; the status chosen there is
    // kept.
    if (manual_count_ > 0 && enabled_tools_ == 0) {
      state.message =
          "Manual measurement definitions are retained for the Measure workspace and are not "
          "replayed by Run "
          "Workflow.";
    }
    return make_node("measure", enabled_tools_ > 0 ? "Auto Measure" : "Measure", std::move(state),
                     "Runs enabled Auto Measurement tools after capture.",
                     {"Enabled auto tools: " + std::to_string(enabled_tools_),
                      "Manual definitions: " + std::to_string(manual_count_)});
  }

  model::WorkflowOverviewNode export_node() const {
    const model::ReportDefinition& report = draft_.report;
    // Holds when no Report step is scheduled. A scheduled step whose report definition is switched
    // off falls back to Warning instead, since the two settings disagree.
    WorkflowNodeStatus fallback = WorkflowNodeStatus::Disabled;
    if (schedules(draft_, WorkflowStepType::Report)) {
      fallback = report.enabled ? WorkflowNodeStatus::Ready : WorkflowNodeStatus::Warning;
    }
    return make_node("export", "Export",
                     step_rule(preview_, setup_, WorkflowStepType::Report,
                               RecipeValidationCategory::Report, fallback),
                     "Workflow result outputs created by Run Workflow.",
                     {"PDF: " + std::string(yes_no(report.include_pdf)),
                      "CSV: " + std::string(yes_no(report.include_csv)),
                      "Annotated image: " + std::string(yes_no(report.include_annotated_image))});
  }

 private:
  // The ROI and reference nodes read the inspection findings whose codes name their part.
  NodeState inspection_part(std::string_view word, bool missing, std::string_view not_needed,
                            std::string_view configured) const {
    NodeState state{WorkflowNodeStatus::Disabled, std::string(not_needed)};
    const IssueFilter filter = inspection_code_containing(word);
    // Without an Inspect step the status stays Disabled, whatever the findings say. With one, a
    // missing part is Error at once; otherwise the worst matching finding decides, and Ready
    // remains when none warns or fails.
    if (inspects_) {
      state = {missing ? WorkflowNodeStatus::Error
                       : status_of_findings(setup_, filter, WorkflowNodeStatus::Ready),
               std::string(configured)};
    }
    // Applies in both cases, so a finding can replace the "not needed" text on a Disabled node
    // too.
    replace_with_first_finding(state, setup_, filter);
    return state;
  }

  // Must stay declared ahead of inspects_ and the counts: members are initialised in declaration
  // order, and those initialisers read draft_.
  const model::RecipeDraft& draft_;
  const model::RecipeValidationResult& setup_;
  const model::RecipeExecutionPreview& preview_;
  bool inspects_;
  std::size_t enabled_tools_;
  std::size_t manual_count_;
};

// The root follows the preview's severity, not the readiness verdict, which also weighs the frame,
// the recipe's role and whether any branch can run.
model::WorkflowOverviewNode recipe_node(const model::RecipeDocument& recipe,
                                        const model::RecipeExecutionPreview& preview) {
  NodeState state{WorkflowNodeStatus::Ready, "Recipe workflow is ready."};
  if (preview.severity == RecipeExecutionPreviewSeverity::Warning) {
    state = {WorkflowNodeStatus::Warning, "Recipe workflow has setup warnings."};
  } else if (preview.severity == RecipeExecutionPreviewSeverity::Blocked) {
    state = {WorkflowNodeStatus::Error, "Recipe workflow is blocked."};
  }
  return make_node("recipe", "Recipe: " + recipe.draft.name, std::move(state),
                   "Reusable workflow template for similar inspection or measurement jobs.",
                   {"Mode: " + std::string(records::display_name(recipe.draft.mode)),
                    "Workflow steps: " + std::to_string(recipe.draft.workflow_steps.size()),
                    "Schema: " + std::to_string(recipe.schema_version),
                    "Revision: " + std::to_string(recipe.revision)});
}

}  // namespace

std::expected<model::WorkflowOverview, model::CommandError> build_workflow_overview(
    const model::RecipeDocument& recipe, const std::optional<model::Size>& latest_frame_size,
    bool latest_result_is_stale) {
  auto setup = check_recipe_setup(recipe.draft, latest_frame_size);
  if (!setup) return std::unexpected(std::move(setup.error()));
  model::WorkflowOverview overview;
  overview.preview = build_recipe_execution_preview(recipe.draft, latest_frame_size, *setup);
  overview.readiness =
      readiness_of(recipe, latest_frame_size, latest_result_is_stale, *setup, overview.preview);

  // Refers to overview.preview in place, so the preview must be filled first and not replaced
  // while nodes are still being made.
  const NodeBuilder nodes(recipe, *setup, overview.preview);
  model::WorkflowOverviewNode root = recipe_node(recipe, overview.preview);
  // The capture, ROI, reference and export nodes are added whatever the workflow schedules, and
  // show their state even when unused; the inspect node and the measurement group appear only with
  // their step. The order of these calls is the order of the children.
  root.children.push_back(nodes.capture());
  root.children.push_back(nodes.roi());
  root.children.push_back(nodes.reference());
  if (schedules(recipe.draft, WorkflowStepType::Inspect)) root.children.push_back(nodes.inspect());
  if (schedules(recipe.draft, WorkflowStepType::Measure)) {
    root.children.push_back(nodes.measurement_calibration());
    root.children.push_back(nodes.measurement_setup());
    root.children.push_back(nodes.measure());
  }
  root.children.push_back(nodes.export_node());
  overview.tree.roots.push_back(std::move(root));
  // Must equal the id that recipe_node gives the root.
  overview.tree.selected_node_id = "recipe";
  // Left to the end because nodes reads *setup until the export node has been made.
  overview.validation = std::move(*setup);
  return overview;
}

}  // namespace kestrum::application
