// The recipe, project and run tabs as the shell shows them: their inspector panels and the
// status cards under the stage.
import type { ManualMeasurementResult, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { ProjectPanel } from "../projects/ProjectPanel";
import { RunStation } from "../run/RunStation";
import { ContextDashboard } from "./ContextDashboard";
import type { TabId } from "../kit/defaults";
import { RecipePanel } from "../recipes/RecipePanel";
import type { WorkspaceDocuments } from "./useWorkspaceDocuments";
import { runStatusCard } from "../kit/runStatusCard";

const lockOf = (d: WorkspaceDocuments) => (d.activeBatch ? { recipeName: d.activeBatch.recipeName, batchId: d.activeBatch.batchId } : null);

export function DocumentPanels({
  activeTab,
  documents: d,
  frameSize,
  roiCount,
  autoToolCount,
  measurementCount,
  currentFrameReady,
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
        libraryBusy={d.libraryBusy}
        manualResults={manualResults}
      />
    );
  }
  return null;
}

export function DocumentDashboards({
  activeTab,
  documents: d,
  roiCount,
  autoToolCount,
  measurementCount,
}: {
  activeTab: TabId;
  documents: WorkspaceDocuments;
  roiCount: number;
  autoToolCount: number;
  measurementCount: number;
}) {
  const { t } = useLocale();
  if (activeTab === "recipe") {
    const loaded = d.recipe.loaded;
    const [state, label, message] =
      loaded && d.unsaved.recipe
        ? ["warning", "UNSAVED", "The current setup differs from the saved Recipe."]
        : loaded
          ? ["ok", "SAVED", "The saved Recipe is loaded across the configured workspaces."]
          : ["ready", "DRAFT", "Name and save this setup to create a reusable Recipe."];
    return (
      <ContextDashboard
        title="RECIPE STATUS"
        state={state}
        resultLabel={label}
        message={message}
        metrics={[
          { label: "Recipe", value: loaded?.draft.name ?? t("Not saved") },
          { label: "Revision", value: loaded ? String(loaded.revision) : "—" },
          { label: "Inspection ROIs", value: String(roiCount) },
          { label: "Auto tools", value: String(autoToolCount) },
        ]}
      />
    );
  }
  if (activeTab === "project") {
    const loaded = d.project.loaded;
    const preview = d.project.preview;
    return (
      <ContextDashboard
        title="PROJECT STATUS"
        state={loaded ? "ok" : "ready"}
        resultLabel={loaded ? "LOADED" : "DRAFT"}
        message={loaded ? "Project workspace data is loaded and ready to save or export." : "Save the workspace to preserve its setup and references."}
        metrics={[
          { label: "Project", value: loaded?.draft.name || d.project.name.trim() || t("Untitled") },
          { label: "Mode", value: (loaded?.draft.mode ?? "basic").toUpperCase() },
          { label: "Inspection ROIs", value: String(preview ? preview.draft.rois.length : roiCount) },
          { label: "Measurements", value: String(preview ? preview.draft.manualMeasurements.length : measurementCount) },
        ]}
      />
    );
  }
  if (activeTab === "workflow") {
    const card = runStatusCard(d.run.result, d.stale, d.run.resultRecovered);
    return (
      <ContextDashboard
        title="RUN STATUS"
        state={card.state}
        resultLabel={card.label}
        message={card.message}
        metrics={[
          { label: "Recipe", value: d.recipe.loaded?.draft.name ?? t("Not loaded") },
          { label: "Active batch", value: d.activeBatch?.recipeName ?? t("None") },
          { label: "Recent runs", value: String(d.run.history.length) },
          { label: "Last run", value: d.run.result?.runId ?? t("Not run") },
        ]}
      />
    );
  }
  return null;
}

