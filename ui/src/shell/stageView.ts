// What the stage does on each tab: its interaction mode, the hint it shows, and which layers of
// the workspace setup it draws. Recipe and project tabs show a read-only preview with layer boxes.
import type { ProjectDocument, RecipeDocument } from "../gateway/libraryRecords";
import type { AutoMeasurementTool, CalibrationInfo, ManualMeasurementDefinition, NamedRoi, Size } from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import type { InteractionMode } from "../stage/paintStage";
import type { LayerVisibility, TabId } from "../kit/defaults";

export interface StageInputs {
  activeTab: TabId;
  activeBatch: boolean;
  addingRoi: boolean;
  autoDrawing: boolean;
  rectangleTool: boolean;
}

export function interactionModeFor(s: StageInputs): InteractionMode {
  switch (s.activeTab) {
    case "workflow":
      return "none";
    case "camera":
    case "recipe":
    case "project":
      return "view";
    default:
      if (s.activeBatch) return "view";
      if (s.activeTab === "inspect") return s.addingRoi ? "roi-add" : "roi";
      if (s.activeTab === "measure") return s.rectangleTool ? "rectangle" : "point";
      return s.autoDrawing ? "rectangle" : "view";
  }
}

// The recipe and project tabs take their hint from the shown configuration (shownHint).
export function stageHintFor(
  s: StageInputs & { autoPending: boolean; autoRedrawing: boolean },
): string | null {
  if (s.activeTab === "inspect" && s.addingRoi) return "Add ROI mode · drag anywhere on the image, including across an existing ROI";
  if (s.activeTab === "autoMeasure") {
    if (s.autoPending) return "Drag one Search ROI to create the pending tool";
    if (s.autoRedrawing) return "Drag the replacement Search ROI";
    return "Choose Add Tool or Redraw Search ROI before drawing";
  }
  return null;
}

// On the working tabs every layer of the workspace is drawn; the camera tab draws none; the
// preview tabs follow their layer boxes.
export function visibleLayers(tab: TabId, boxes: LayerVisibility): LayerVisibility {
  if (tab === "camera") return { inspection: false, calibration: false, manualMeasurement: false, autoMeasurement: false };
  if (tab === "recipe") return boxes;
  if (tab === "project") return { ...boxes, autoMeasurement: false };
  return { inspection: true, calibration: true, manualMeasurement: true, autoMeasurement: true };
}

// What the recipe and project tabs preview on the stage: a document kept for preview only, else
// (project tab) the loaded project's stored fields, else the workspace's own setup.
export interface ShownConfiguration {
  kind: "Recipe" | "Project";
  // Whether these are stored fields rather than the workspace being edited.
  saved: boolean;
  frameSize: Size;
  rois: NamedRoi[];
  calibration: CalibrationInfo | null;
  measurements: ManualMeasurementDefinition[];
  autoTools: AutoMeasurementTool[];
}

export type WorkspaceLayers = Omit<ShownConfiguration, "kind" | "saved">;

export function shownConfiguration(
  tab: TabId,
  workspace: WorkspaceLayers,
  recipePreview: RecipeDocument | null,
  project: { preview: ProjectDocument | null; loaded: ProjectDocument | null },
): ShownConfiguration | null {
  if (tab === "recipe") {
    if (!recipePreview) return { kind: "Recipe", saved: false, ...workspace };
    const d = recipePreview.draft;
    return {
      kind: "Recipe",
      saved: true,
      frameSize: d.capture.frameSize,
      rois: d.inspection.rois,
      calibration: d.manualMeasurement.calibration ?? null,
      measurements: d.manualMeasurement.measurements,
      autoTools: d.autoMeasurement.tools,
    };
  }
  if (tab === "project") {
    const doc = project.preview ?? project.loaded;
    if (!doc) return { kind: "Project", saved: false, ...workspace, autoTools: [] };
    return {
      kind: "Project",
      saved: true,
      frameSize: doc.draft.frameSize,
      rois: doc.draft.rois,
      calibration: doc.draft.calibration ?? null,
      measurements: doc.draft.manualMeasurements,
      autoTools: [],
    };
  }
  return null;
}

const sameSize = (a: Size, b: Size) => a.width === b.width && a.height === b.height;

// The spatial layers are drawn only over a frame of the size they were drawn on.
export function shownLayers(shown: ShownConfiguration, current: Size, boxes: LayerVisibility): LayerVisibility {
  if (!sameSize(shown.frameSize, current)) return { inspection: false, calibration: false, manualMeasurement: false, autoMeasurement: false };
  return { ...boxes, autoMeasurement: shown.kind === "Recipe" && boxes.autoMeasurement };
}

export function shownLayerCounts(shown: ShownConfiguration): Record<keyof LayerVisibility, number> {
  return {
    inspection: shown.rois.length,
    calibration: shown.calibration ? 1 : 0,
    manualMeasurement: shown.measurements.length,
    autoMeasurement: shown.autoTools.filter((tool) => tool.searchRoi).length,
  };
}

function sizeMismatch(shown: ShownConfiguration, current: Size): DeferredMessage | null {
  if (sameSize(shown.frameSize, current)) return null;
  return deferred(
    "Read-only · saved {configuration} uses {savedWidth} × {savedHeight}; spatial layers are hidden because the current source is {currentWidth} × {currentHeight}",
    {
      configuration: deferred(shown.kind, {}),
      savedWidth: shown.frameSize.width,
      savedHeight: shown.frameSize.height,
      currentWidth: current.width,
      currentHeight: current.height,
    },
  );
}

export function shownDescription(shown: ShownConfiguration, current: Size, recipeUnsaved: boolean): DeferredMessage {
  const mismatch = sizeMismatch(shown, current);
  if (mismatch) return mismatch;
  if (shown.kind === "Project") {
    return shown.saved
      ? "Read-only · saved Project fields; Auto Search ROI geometry is stored in Recipes"
      : "Read-only · current Project draft; Auto Search ROI geometry is stored in Recipes";
  }
  return recipeUnsaved ? "Read-only · current Recipe draft has unsaved changes" : "Read-only · toggle layers to verify the current Recipe setup";
}

export function shownHint(shown: ShownConfiguration, current: Size): DeferredMessage {
  return sizeMismatch(shown, current) ?? "Read-only configuration preview · use the layer controls below";
}
