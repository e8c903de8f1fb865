// Pure rules of the inspection ROIs: the id and name of a new ROI, the default box, where the
// selection goes after a delete, the alignment ROI flags and the selected coverage.
import type { AlignmentSettings, NamedRoi, Roi, Size } from "../gateway/records";

// The smallest free number, so that deleting "roi-2" of three lets the next new ROI take it again.
export function newRoi(rois: readonly NamedRoi[], rect: Roi): NamedRoi {
  const taken = new Set(rois.map((r) => r.id));
  let n = 1;
  while (taken.has(`roi-${n}`)) n += 1;
  return { id: `roi-${n}`, name: `Inspection ROI ${n}`, rect, isAlignmentRoi: false };
}

const syntheticBox: Roi = { x: 740, y: 285, width: 180, height: 140 };

export function defaultRoiForFrame(frame: Size, synthetic: boolean): Roi {
  if (synthetic && syntheticBox.x + syntheticBox.width <= frame.width && syntheticBox.y + syntheticBox.height <= frame.height) {
    return { ...syntheticBox };
  }
  const width = Math.min(frame.width, Math.max(8, Math.floor(0.28 * frame.width)));
  const height = Math.min(frame.height, Math.max(8, Math.floor(0.28 * frame.height)));
  return {
    x: Math.max(0, Math.floor((frame.width - width) / 2)),
    y: Math.max(0, Math.floor((frame.height - height) / 2)),
    width,
    height,
  };
}

// After deleting the ROI at `index`: the one that moved into its place, else the new last one.
export function selectionAfterDelete(remaining: readonly NamedRoi[], index: number): string | null {
  return remaining[index]?.id ?? remaining[remaining.length - 1]?.id ?? null;
}

export function withAlignmentRoi(rois: readonly NamedRoi[], alignmentRoiId: string | null): NamedRoi[] {
  return rois.map((r) => ({ ...r, isAlignmentRoi: alignmentRoiId !== null && r.id === alignmentRoiId }));
}

// Switching alignment keeps the current alignment ROI while it exists, else takes the selected
// ROI, else the first.
export function alignmentRoiOnToggle(
  rois: readonly NamedRoi[],
  alignment: AlignmentSettings,
  selectedRoiId: string | null,
): string | null {
  const exists = (id: string | null) => id !== null && rois.some((r) => r.id === id);
  if (exists(alignment.alignmentRoiId)) return alignment.alignmentRoiId;
  if (exists(selectedRoiId)) return selectedRoiId;
  return rois[0]?.id ?? null;
}

export function coveragePercent(rect: Roi, frame: Size): number {
  return (rect.width * rect.height * 100) / (frame.width * frame.height);
}
