// The figures of the result card: the highest difference among the ROIs that could be evaluated,
// the threshold it is judged against, and the fill of the track that puts that threshold midway.
import type { ReferenceComparisonSettings, ReferenceInspectionResult } from "../gateway/records";
import { signedFromZero } from "../i18n/format";

export function highestRoiDifference(result: ReferenceInspectionResult | null): number | null {
  if (!result || result.decision === "failed") return null;
  const evaluated = result.roiResults.filter((r) => r.decision !== "failed").map((r) => r.differencePercent);
  return evaluated.length === 0 ? 0 : Math.max(...evaluated);
}

export function resultThreshold(result: ReferenceInspectionResult | null, comparison: ReferenceComparisonSettings): number {
  return result ? result.comparison.differenceThresholdPercent : comparison.differenceThresholdPercent;
}

export function thresholdTrackPercent(highest: number, threshold: number): number {
  return Math.min(100, (highest / Math.max(threshold, 0.01)) * 50);
}

export function failureReasons(result: ReferenceInspectionResult): string | null {
  const failed = result.roiResults.filter((r) => r.decision === "failed");
  if (failed.length === 0) return null;
  return failed.map((r) => r.failureReason ?? result.message).join("; ");
}

export function roiPlacementText(r: ReferenceInspectionResult["roiResults"][number]): string {
  const placed = `${r.alignedX}, ${r.alignedY}`;
  if (r.localRefinementStatus !== "success") return placed;
  return `${placed} · local ${signedFromZero(r.localOffsetX)}, ${signedFromZero(r.localOffsetY)}`;
}
