// The stage's fixed English texts by interaction mode (translated where shown).
import type { InteractionMode } from "./paintStage";

export function canvasLabel(mode: InteractionMode): string {
  switch (mode) {
    case "view":
      return "Live camera preview.";
    case "none":
      return "Live workflow preview.";
    case "point":
      return "Measurement preview. Click to place a measurement point.";
    case "rectangle":
      return "Measurement preview. Drag to define a measurement rectangle.";
    default:
      return "Inspection preview. Drag to define a region of interest.";
  }
}

export function interactionHintFor(mode: InteractionMode, roiSelected: boolean): string {
  switch (mode) {
    case "none":
      return "Workflow uses the current frame without changing the setup";
    case "view":
      return "Connect and configure the camera from the right panel";
    case "point":
      return "Click on the image to place the next measurement point";
    case "rectangle":
      return "Drag on the image to measure a rectangle";
    default:
      return roiSelected ? "Click an ROI to select it, or drag in empty space to add one" : "Add mode: drag on the image to add an ROI";
  }
}

// A frame is live only while the program behind the page answers: else it is the last one it sent.
export function liveIndicatorText(running: boolean, frameAvailable: boolean, coreAnswering = true): string {
  if (!coreAnswering) return "NOT ANSWERING";
  if (!running) return "PAUSED";
  return frameAvailable ? "LIVE" : "WAITING FOR FRAME";
}

// What the stage says where no frame is drawn: a frame to come, unless nothing will come until the
// program behind the page answers again.
export function frameWaitingText(coreAnswering = true): string {
  return coreAnswering ? "Waiting for the first binary frame…" : "Not answering";
}
