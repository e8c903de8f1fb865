// What the stage does on each tab: its interaction mode, the hint it shows, and which layers of
// the workspace setup it draws. Recipe and project tabs show a read-only preview with layer boxes.
import type { InteractionMode } from "../stage/paintStage";
import type { LayerVisibility, TabId } from "./defaults";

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

export function stageHintFor(
  s: StageInputs & { autoPending: boolean; autoRedrawing: boolean },
): string | null {
  if (s.activeTab === "recipe" || s.activeTab === "project") return "Read-only configuration preview · use the layer controls below";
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
