import { describe, expect, it } from "vitest";
import type { NamedRoi } from "../gateway/records";
import { showMessage } from "../i18n/messages";
import { defaultAlignment } from "../kit/defaults";
import { inspectionResult, receipt, referenceAsset, roiResult } from "../testing/records";
import { buildInspectionDashboard, type InspectionDashboardInput } from "./inspectionDashboard";
import { failureReasons, highestRoiDifference, roiPlacementText, thresholdTrackPercent } from "./resultDetails";

const roi: NamedRoi = { id: "roi-1", name: "Inspection ROI 1", rect: { x: 0, y: 0, width: 20, height: 20 }, isAlignmentRoi: false };
const base: InspectionDashboardInput = { busy: false, rois: [], alignment: defaultAlignment, reference: null, result: null, receipt: null };
const text = (m: Parameters<typeof showMessage>[1]) => showMessage("en", m);

describe("the inspection board", () => {
  it.each([
    ["nothing set up", {}, "idle", "WAITING", "Draw at least one ROI before running inspection.", "NEEDS SETUP"],
    ["an ROI without reference", { rois: [roi] }, "ready", "ROI READY", "ROI ready. Capture a Reference before running Inspection.", "NEEDS REFERENCE"],
    ["an ROI with reference", { rois: [roi], reference: referenceAsset() }, "ready", "READY", "Reference captured. Ready to compare the current frame.", "READY"],
    ["an inspection running", { rois: [roi], reference: referenceAsset(), busy: true }, "analyzing", "ANALYZING", "Inspecting the current frame…", "RUNNING"],
    ["an OK result", { rois: [roi], reference: referenceAsset(), result: inspectionResult({ roiCount: 3 }) }, "ok", "OK", "All 3 ROI results are within the difference threshold.", "COMPLETE"],
    [
      "an NG result",
      { rois: [roi], reference: referenceAsset(), result: inspectionResult({ decision: "ng", roiCount: 3, ngCount: 2 }) },
      "ng",
      "NG",
      "2 of 3 ROI results exceed the difference threshold.",
      "COMPLETE",
    ],
    ["a failed result", { rois: [roi], result: inspectionResult({ decision: "failed", roiCount: 3, failedCount: 1 }) }, "failed", "FAILED", "1 of 3 ROI results failed.", "COMPLETE"],
  ])("with %s", (_, input, state, resultLabel, message, workflowLabel) => {
    const model = buildInspectionDashboard({ ...base, ...input });
    expect([model.state, text(model.resultLabel), text(model.message), model.workflowLabel]).toEqual([state, resultLabel, message, workflowLabel]);
  });

  it("says UPDATING while a new inspection runs over a shown result", () => {
    expect(buildInspectionDashboard({ ...base, rois: [roi], busy: true, result: inspectionResult() }).activityLabel).toBe("UPDATING");
    expect(buildInspectionDashboard({ ...base, rois: [roi], busy: true }).activityLabel).toBe("ANALYZING");
  });

  it.each([
    ["off", { alignment: defaultAlignment }, "Disabled", "OPTIONAL"],
    ["on without an alignment ROI", { alignment: { ...defaultAlignment, enabled: true } }, "Not configured", "WARNING"],
    ["on and configured", { alignment: { ...defaultAlignment, enabled: true, alignmentRoiId: "roi-1" } }, "Ready", "READY"],
    [
      "found by the result",
      { alignment: { ...defaultAlignment, enabled: true, alignmentRoiId: "roi-1" }, result: inspectionResult({ alignmentOffsetX: 3, alignmentOffsetY: -2 }) },
      "Success · +3, -2 px",
      "DONE",
    ],
    [
      "not found by the result",
      { alignment: { ...defaultAlignment, enabled: true, alignmentRoiId: "roi-1" }, result: inspectionResult({ alignmentStatus: "low-match-score" }) },
      "low match score",
      "WARNING",
    ],
  ])("shows alignment %s", (_, input, metric, step) => {
    const model = buildInspectionDashboard({ ...base, rois: [roi], ...input });
    expect(text(model.metrics.find((m) => m.label === "Alignment")!.value)).toBe(metric);
    expect(model.steps.find((s) => s.id === "alignment")!.statusLabel).toBe(step);
  });

  it("counts the OK ROIs of a result and marks the report step", () => {
    const result = inspectionResult({ decision: "ng", roiCount: 4, ngCount: 1, failedCount: 1 });
    const model = buildInspectionDashboard({ ...base, rois: [roi], reference: referenceAsset({ rois: [roi, roi] }), result, receipt: receipt() });
    expect(text(model.metrics.find((m) => m.label === "Run / result")!.value)).toBe("Complete · NG · 2/4 ROI OK");
    expect(text(model.metrics.find((m) => m.label === "Reference")!.value)).toBe("Captured (2 ROI)");
    expect(model.steps.map((s) => `${s.id}:${s.statusLabel}`)).toEqual(["roi:DONE", "reference:DONE", "alignment:OPTIONAL", "inspect:NG", "report:DONE"]);
  });
});

describe("the result details", () => {
  it("take the highest difference over the ROIs that could be evaluated and list the failure", () => {
    const result = inspectionResult({
      decision: "ng",
      roiResults: [
        roiResult({ roiId: "a", differencePercent: 4 }),
        roiResult({ roiId: "b", differencePercent: 99, decision: "failed", failureReason: "ROI is outside the aligned frame." }),
        roiResult({ roiId: "c", differencePercent: 7.5, decision: "ng" }),
      ],
    });
    expect(highestRoiDifference(result)).toBe(7.5);
    expect(failureReasons(result)).toBe("ROI is outside the aligned frame.");
  });

  it("show no highest difference for a failed inspection, and 0 without evaluated ROIs", () => {
    expect(highestRoiDifference(inspectionResult({ decision: "failed" }))).toBeNull();
    expect(highestRoiDifference(inspectionResult({ roiResults: [] }))).toBe(0);
    expect(failureReasons(inspectionResult({ roiResults: [roiResult({ decision: "failed" })], message: "No frame." }))).toBe("No frame.");
  });

  it.each([
    [5, 5, 50],
    [10, 5, 100],
    [40, 5, 100],
    [1, 0, 100],
    [0, 5, 0],
  ])("fill the track for %s%% against %s%% to %s%%", (highest, threshold, fill) => {
    expect(thresholdTrackPercent(highest, threshold)).toBe(fill);
  });

  it("place each ROI row, with signed local offsets after refinement", () => {
    expect(roiPlacementText(roiResult({ alignedX: 12, alignedY: 30 }))).toBe("12, 30");
    expect(roiPlacementText(roiResult({ alignedX: 12, alignedY: 30, localRefinementStatus: "success", localOffsetX: 0, localOffsetY: -2 }))).toBe(
      "12, 30 · local +0, -2",
    );
  });
});
