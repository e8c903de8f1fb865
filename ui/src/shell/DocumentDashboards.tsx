// The status cards under the stage on the recipe, project and run tabs. While the program behind
// the page does not answer, each says so; its figures stay as last known.
import { useLocale } from "../i18n/LocaleProvider";
import { ContextDashboard } from "./ContextDashboard";
import type { TabId } from "../kit/defaults";
import type { WorkspaceDocuments } from "./workspaceDocuments";
import { runStatusCard } from "../kit/runStatusCard";
import { boardWhileNotAnswering, notAnsweringCard } from "../kit/notAnswering";

export function DocumentDashboards({
  activeTab,
  documents: d,
  roiCount,
  autoToolCount,
  measurementCount,
  coreAnswering,
}: {
  coreAnswering: boolean;
  activeTab: TabId;
  documents: WorkspaceDocuments;
  roiCount: number;
  autoToolCount: number;
  measurementCount: number;
}) {
  const { t } = useLocale();
  if (activeTab === "recipe") {
    const loaded = d.recipe.loaded;
    const [state, resultLabel, message] =
      loaded && d.unsaved.recipe
        ? ["warning", "UNSAVED", "The current setup differs from the saved Recipe."]
        : loaded
          ? ["ok", "SAVED", "The saved Recipe is loaded across the configured workspaces."]
          : ["ready", "DRAFT", "Name and save this setup to create a reusable Recipe."];
    const card = boardWhileNotAnswering({ state, resultLabel, message }, coreAnswering);
    return (
      <ContextDashboard
        title="RECIPE STATUS"
        state={card.state}
        resultLabel={card.resultLabel}
        message={card.message}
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
    const card = boardWhileNotAnswering(
      loaded
        ? { state: "ok", resultLabel: "LOADED", message: "Project workspace data is loaded and ready to save or export." }
        : { state: "ready", resultLabel: "DRAFT", message: "Save the workspace to preserve its setup and references." },
      coreAnswering,
    );
    return (
      <ContextDashboard
        title="PROJECT STATUS"
        state={card.state}
        resultLabel={card.resultLabel}
        message={card.message}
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
    const card = coreAnswering ? runStatusCard(d.run.result, d.stale, d.run.resultRecovered) : notAnsweringCard;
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
