// The recipe, project and run tabs' inspector panels as the shell shows them.
import type { ManualMeasurementResult, Size } from "../gateway/records";
import { ProjectPanel } from "../projects/ProjectPanel";
import { RunStation } from "../run/RunStation";
import type { TabId } from "../kit/defaults";
import { RecipePanel } from "../recipes/RecipePanel";
import type { WorkspaceDocuments } from "./workspaceDocuments";

const lockOf = (d: WorkspaceDocuments) =>
  d.activeBatch ? { recipeName: d.activeBatch.recipeName, batchId: d.activeBatch.batchId, recipeId: d.activeBatch.recipeId } : null;

export function DocumentPanels({
  activeTab,
  documents: d,
  frameSize,
  roiCount,
  autoToolCount,
  measurementCount,
  currentFrameReady,
  coreAnswering,
  manualResults,
  onGoToRun,
}: {
  activeTab: TabId;
  documents: WorkspaceDocuments;
  frameSize: Size;
  roiCount: number;
  autoToolCount: number;
  measurementCount: number;
  currentFrameReady: boolean;
  coreAnswering: boolean;
  manualResults: ManualMeasurementResult[];
  onGoToRun: () => void;
}) {
  if (activeTab === "recipe") {
    return (
      <RecipePanel
        state={d.recipe}
        actions={d.recipeActions}
        unsaved={d.unsaved.recipe}
        roiCount={roiCount}
        autoToolCount={autoToolCount}
        workflowRunning={d.run.workflowTokens.length > 0}
        activeBatch={lockOf(d)}
        canSend={d.workspaceRecipe !== null}
        guard={d.guard}
        onGoToRun={onGoToRun}
      />
    );
  }
  if (activeTab === "project") {
    const preview = d.project.preview;
    return (
      <ProjectPanel
        state={d.project}
        actions={d.projectActions}
        frameSize={frameSize}
        roiCount={preview ? preview.draft.rois.length : roiCount}
        measurementCount={preview ? preview.draft.manualMeasurements.length : measurementCount}
        activeBatch={lockOf(d)}
        guard={d.guard}
        onGoToRun={onGoToRun}
      />
    );
  }
  if (activeTab === "workflow") {
    return (
      <RunStation
        state={d.run}
        actions={d.runActions}
        loadedRecipe={d.recipe.loaded}
        recipeUnsaved={d.unsaved.recipe}
        stale={d.stale}
        currentFrameReady={currentFrameReady}
        coreAnswering={coreAnswering}
        libraryBusy={d.libraryBusy}
        manualResults={manualResults}
      />
    );
  }
  return null;
}
