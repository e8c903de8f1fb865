// What a finished pointer gesture on the stage means: a measurement rectangle, a new ROI, the
// selection of the ROI it began on, or nothing. ROIs under 8 frame pixels are never created.
import type { ImagePoint, NamedRoi, Roi } from "../gateway/records";
import { pointInRect } from "./geometry";
import type { InteractionMode } from "./paintStage";

export const minimumNewRoiPixels = 8;

export type DragOutcome =
  | { kind: "measurement-rect"; rect: Roi }
  | { kind: "create-roi"; rect: Roi }
  | { kind: "select-roi"; roiId: string }
  | { kind: "none" };

export function dragOutcome(
  beganIn: InteractionMode,
  modeNow: InteractionMode,
  rect: Roi,
  hitRoiId: string | null,
): DragOutcome {
  if (beganIn !== modeNow) return { kind: "none" };
  if (beganIn === "rectangle") {
    return rect.width >= 1 && rect.height >= 1 ? { kind: "measurement-rect", rect } : { kind: "none" };
  }
  if (beganIn !== "roi" && beganIn !== "roi-add") return { kind: "none" };
  if (rect.width < minimumNewRoiPixels || rect.height < minimumNewRoiPixels) {
    return hitRoiId !== null ? { kind: "select-roi", roiId: hitRoiId } : { kind: "none" };
  }
  return { kind: "create-roi", rect };
}

// The topmost ROI under a frame point: the last one in the list wins, as it is drawn last.
export function roiUnderPoint(rois: readonly NamedRoi[], point: ImagePoint): string | null {
  for (let i = rois.length - 1; i >= 0; i -= 1) {
    if (pointInRect(point, rois[i].rect)) return rois[i].id;
  }
  return null;
}
