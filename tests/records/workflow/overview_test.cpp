// The written-only overview records: a two-level node tree with every children list
// written, the readiness verdict, and the overview around them.
#include <gtest/gtest.h>

#include "records/workflow.hpp"

namespace kestrum::records::testing {
namespace {

// Builds an overview with a two-level tree and a readiness verdict, then compares its compact JSON
// with one exact string, so member names, member order and status texts are all pinned. The nodes
// are built from the leaf up because the parent takes its child in its own initializer. A second,
// untouched tree covers the case with no roots and no selection.
TEST(WorkflowOverviewRecords, CompactTreeAndReadiness) {
  // The last pair of braces is the children list. A leaf still writes "children":[] and does not
  // drop the member.
  model::WorkflowOverviewNode export_node{"export", "Export", model::WorkflowNodeStatus::Disabled,
                                          "Workflow result outputs created by Run Workflow.",
                                          "Step is not included in the execution preview.",
                                          {"PDF: No", "CSV: No", "Annotated image: No"}, {}};
  model::WorkflowOverviewNode recipe{"recipe", "Recipe: Line A", model::WorkflowNodeStatus::Ready,
                                     "Reusable workflow template for similar inspection or measurement jobs.",
                                     "Recipe workflow is ready.", {"Mode: Mixed"}, {export_node}};
  // Validation and preview keep their defaults, which the expected text shows as severities passed
  // and ready with empty lists.
  model::WorkflowOverview overview;
  overview.tree.roots = {recipe};
  overview.tree.selected_node_id = "recipe";
  overview.readiness = {model::SetupReadinessStatus::CannotRun, "Start camera preview",
                        "No current frame is available."};
  EXPECT_EQ(
      to_json(overview),
      R"({"validation":{"severity":"passed","issues":[],"summaryLines":[]},"preview":{"severity":"ready","steps":[],"summaryLines":[]},)"
      R"("tree":{"roots":[{"nodeId":"recipe","title":"Recipe: Line A","status":"ready","description":"Reusable workflow template for similar inspection or measurement jobs.","message":"Recipe workflow is ready.","parameters":["Mode: Mixed"],)"
      R"("children":[{"nodeId":"export","title":"Export","status":"disabled","description":"Workflow result outputs created by Run Workflow.","message":"Step is not included in the execution preview.","parameters":["PDF: No","CSV: No","Annotated image: No"],"children":[]}]}],"selectedNodeId":"recipe"},)"
      R"("readiness":{"status":"cannot-run","nextAction":"Start camera preview","summary":"No current frame is available."}})");

  // With no id set, selectedNodeId stays in the text as null.
  model::WorkflowOverviewTree unselected;
  EXPECT_EQ(to_json(unselected), R"({"roots":[],"selectedNodeId":null})");
}

}  // namespace
}  // namespace kestrum::records::testing
