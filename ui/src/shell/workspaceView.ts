// What the workspace shows for the active tab, derived from the panels' state and the documents:
// the configuration shown on the stage and its layers, the stage's interaction, and the
// inspection and measurement boards with their workflow sections (which, while the program behind
// the page does not answer, say so).
import type { AutoState } from "../auto/autoState";
import type { Size } from "../gateway/records";
import { buildInspectionDashboard } from "../inspection/inspectionDashboard";
import type { InspectionState } from "../inspection/inspectionState";
import { asTyped, type DeferredMessage } from "../i18n/messages";
import type { LayerVisibility, TabId, TabInfo } from "../kit/defaults";
import { boardWhileNotAnswering, stepsWhileNotAnswering, workflowLabelWhileNotAnswering } from "../kit/notAnswering";
import { buildMeasurementDashboard } from "../measurement/measurementDashboard";
import type { ManualState } from "../measurement/measurementState";
import { interactionModeFor, shownConfiguration, shownLayers, visibleLayers } from "./stageView";
import type { WorkspaceDocuments } from "./workspaceDocuments";

// The heading's title. The recipe, project and run tabs name the document loaded (last loaded or
// saved; a draft's typed name is not yet a document), as typed; without one, or in the other
// tabs, the tab's own title.
export function workspaceTitle(
  tab: TabInfo,
  usingCamera: boolean,
  loaded: { recipeName: string | null; projectName: string | null },
): DeferredMessage {
  const named = (name: string | null) => (name !== null && name.trim() !== "" ? asTyped(name) : tab.title);
  switch (tab.id) {
    case "inspect":
      return usingCamera ? "Camera Preview" : tab.title;
    case "recipe":
    case "workflow":
      return named(loaded.recipeName);
    case "project":
      return named(loaded.projectName);
    default:
      return tab.title;
  }
}

export interface WorkspaceViewInputs {
  activeTab: TabId;
  frameSize: Size;
  inspection: InspectionState;
  manual: ManualState;
  auto: AutoState;
  documents: WorkspaceDocuments;
  layerVisibility: LayerVisibility;
  previewRunning: boolean;
  coreAnswering: boolean;
}

export function workspaceView({
  activeTab,
  frameSize,
  inspection: i,
  manual: m,
  auto: a,
  documents,
  layerVisibility,
  previewRunning,
  coreAnswering,
}: WorkspaceViewInputs) {
  const shown = shownConfiguration(
    activeTab,
    { frameSize, rois: i.rois, calibration: m.calibration, measurements: m.definitions, autoTools: a.tools },
    documents.recipe.preview,
    documents.project,
  );
  const layers = shown ? shownLayers(shown, frameSize, layerVisibility) : visibleLayers(activeTab, layerVisibility);
  const stageInputs = {
    activeTab,
    activeBatch: documents.activeBatch !== null,
    addingRoi: i.addingRoi,
    autoDrawing: a.pendingKind !== null || a.redrawingToolId !== null,
    rectangleTool: m.tool === "rectangle",
  };
  const onAutoTab = activeTab === "autoMeasure";
  const inspection = buildInspectionDashboard({
    busy: i.busy && i.reference !== null,
    rois: i.rois,
    alignment: i.alignment,
    reference: i.reference,
    result: i.result,
    receipt: i.receipt,
  });
  const measurement = buildMeasurementDashboard({
    mode: onAutoTab ? "auto" : "manual",
    previewRunning,
    busy: onAutoTab ? a.busy : m.busy,
    calibration: m.calibration,
    calibrationQuality: m.calibrationQuality,
    manualMeasurements: m.definitions,
    manualResults: m.results,
    manualReport: m.receipt,
    autoTools: a.tools,
    selectedAutoToolId: a.selectedToolId,
    autoResult: a.result,
    recipeSaved: documents.recipe.loaded !== null && !documents.unsaved.recipe,
  });
  const inspectionModel = {
    ...boardWhileNotAnswering(inspection, coreAnswering),
    workflowLabel: workflowLabelWhileNotAnswering(inspection.workflowLabel, coreAnswering),
    steps: stepsWhileNotAnswering(inspection.steps, coreAnswering),
  };
  const measurementModel = {
    ...boardWhileNotAnswering(measurement, coreAnswering),
    workflowLabel: workflowLabelWhileNotAnswering(measurement.workflowLabel, coreAnswering),
    workflowSteps: stepsWhileNotAnswering(measurement.workflowSteps, coreAnswering),
  };
  return {
    shown,
    layers,
    stageInputs,
    interactionMode: interactionModeFor(stageInputs),
    onAutoTab,
    measuring: activeTab === "measure" || onAutoTab,
    inspectionModel,
    measurementModel,
  };
}

export type WorkspaceView = ReturnType<typeof workspaceView>;
