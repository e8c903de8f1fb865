import { describe, expect, it } from "vitest";
import { settle } from "../testing/gatewayDouble";
import { createPanelHarness } from "../testing/panelHarness";
import { inspectionResult, receipt, referenceAsset } from "../testing/records";

const rect = { x: 100, y: 100, width: 80, height: 60 };
const notServed = (command: string) => `Command ${command} not found`;

function readyHarness() {
  const h = createPanelHarness();
  h.paint("a".repeat(32));
  h.inspection.actions.createRoiFromStage(rect);
  return h;
}

async function withReference(h: ReturnType<typeof readyHarness>) {
  const capture = h.inspection.actions.captureReference();
  h.double.take("capture_reference").resolve(referenceAsset({ rois: h.inspection.store.getState().rois }));
  await capture;
}

describe("ROI changes", () => {
  it("clear the reference and the results they invalidate, and say so", async () => {
    const h = readyHarness();
    await withReference(h);
    const epoch = h.counters.workspaceEpoch;
    h.inspection.actions.moveSelectedRoi({ ...rect, x: 120 });
    const s = h.inspection.store.getState();
    expect(s.reference).toBeNull();
    expect(h.counters.workspaceEpoch).toBe(epoch + 1);
    expect(h.text(h.shell.snapshot)).toBe("ROI changed. The previous reference was cleared; capture a new reference.");
  });

  it("deleting the alignment ROI switches alignment off", () => {
    const h = readyHarness();
    h.inspection.actions.switchAlignment(true);
    expect(h.inspection.store.getState().alignment).toMatchObject({ enabled: true, alignmentRoiId: "roi-1" });
    expect(h.inspection.store.getState().rois[0].isAlignmentRoi).toBe(true);
    h.inspection.actions.deleteSelectedRoi();
    expect(h.inspection.store.getState().alignment).toMatchObject({ enabled: false, alignmentRoiId: null });
  });

  it("a stage drag selects the new ROI and leaves add mode", () => {
    const h = readyHarness();
    h.inspection.actions.beginAddMode();
    expect(h.inspection.store.getState()).toMatchObject({ addingRoi: true, selectedRoiId: null });
    h.inspection.actions.createRoiFromStage({ x: 300, y: 300, width: 50, height: 50 });
    expect(h.inspection.store.getState()).toMatchObject({ addingRoi: false, selectedRoiId: "roi-2" });
    expect(h.text(h.shell.snapshot)).toBe("ROI ready. Capture a Reference before running Inspection.");
  });
});

describe("reference capture", () => {
  it("sends the camera name, the resolution and the ROIs, and keeps the answer", async () => {
    const h = readyHarness();
    const capture = h.inspection.actions.captureReference();
    const call = h.double.take("capture_reference");
    expect(call.args).toEqual({ request: { cameraName: "Synthetic camera", requestedResolution: "1280 x 720", rois: h.inspection.store.getState().rois } });
    expect(h.inspection.store.getState().busy).toBe(true);
    call.resolve(referenceAsset({ id: "reference-9" }));
    await capture;
    expect(h.inspection.store.getState()).toMatchObject({ busy: false, reference: { id: "reference-9" } });
    expect(h.text(h.shell.snapshot)).toBe("Reference captured · reference-9 · 1280 × 720");
  });

  it("answered after an ROI moved is discarded with its own message", async () => {
    const h = readyHarness();
    const capture = h.inspection.actions.captureReference();
    h.inspection.actions.moveSelectedRoi({ ...rect, width: 90 });
    h.double.take("capture_reference").resolve(referenceAsset());
    await capture;
    expect(h.inspection.store.getState().reference).toBeNull();
    expect(h.text(h.shell.snapshot)).toBe("Reference capture finished for an older configuration and was discarded. Capture again.");
  });

  it("refused by a build that does not serve it shows the text and keeps the setup", async () => {
    const h = readyHarness();
    h.inspection.actions.changeComparison({ differenceThresholdPercent: 7 });
    const before = h.inspection.store.getState();
    const capture = h.inspection.actions.captureReference();
    h.double.take("capture_reference").reject(notServed("capture_reference"));
    await capture;
    const after = h.inspection.store.getState();
    expect(h.shell.globalError).toBe(notServed("capture_reference"));
    expect(h.shell.snapshot).toBe(notServed("capture_reference"));
    expect(after).toMatchObject({ busy: false, reference: null, rois: before.rois, comparison: before.comparison });
  });

  it.each([
    ["without a painted frame", (h: ReturnType<typeof createPanelHarness>) => h.inspection.actions.createRoiFromStage(rect), "Wait for the resumed live frame before capturing a reference."],
    ["without ROIs", (h: ReturnType<typeof createPanelHarness>) => h.paint("b".repeat(32)), "Draw at least one inspection ROI before capturing a reference."],
  ])("is refused %s before anything is sent", async (_, prepare, message) => {
    const h = createPanelHarness();
    prepare(h);
    await h.inspection.actions.captureReference();
    expect(h.double.calls).toEqual([]);
    expect(h.shell.globalError).toBe(message);
  });
});

async function inspected() {
  const h = readyHarness();
  await withReference(h);
  const run = h.inspection.actions.runInspection();
  h.double.take("inspect_reference").resolve(inspectionResult());
  await run;
  return h;
}

describe("reference inspection", () => {
  it("keeps an answer for the current setup and drops one that started under another", async () => {
    const h = readyHarness();
    await withReference(h);
    const first = h.inspection.actions.runInspection();
    h.double.take("inspect_reference").resolve(inspectionResult({ decision: "ng" }));
    await first;
    expect(h.inspection.store.getState().result?.decision).toBe("ng");

    const second = h.inspection.actions.runInspection();
    h.inspection.actions.setBrightnessRule({ minimumBrightness: 10, maximumBrightness: 200, maximumAffectedPercent: 5 });
    h.double.take("inspect_reference").resolve(inspectionResult({ decision: "ok" }));
    await second;
    expect(h.inspection.store.getState().result).toBeNull();
    expect(h.inspection.store.getState().busy).toBe(false);
  });

  it("refused shows the text and clears the result, keeping reference and ROIs", async () => {
    const h = readyHarness();
    await withReference(h);
    const run = h.inspection.actions.runInspection();
    h.double.take("inspect_reference").reject(notServed("inspect_reference"));
    await run;
    expect(h.shell.globalError).toBe(notServed("inspect_reference"));
    expect(h.inspection.store.getState()).toMatchObject({ result: null, busy: false, reference: { id: "reference-1" } });
    expect(h.inspection.store.getState().rois).toHaveLength(1);
  });
});

describe("the inspection report", () => {
  it("is exported with the frame source and opened by its report id", async () => {
    const h = await inspected();
    const exported = h.inspection.actions.exportReport();
    const call = h.double.take("export_inspection_report");
    expect(call.args.request).toMatchObject({ projectName: "Unsaved Project", frameSource: "Synthetic camera", includePdf: true, includeCsv: true, includeAnnotatedImage: true });
    call.resolve(receipt({ reportId: "report-7", outputFolder: "/p/report-7" }));
    await exported;
    expect(h.text(h.shell.snapshot)).toBe("Inspection report saved · /p/report-7");
    const opened = h.inspection.actions.openOutput();
    expect(h.double.take("open_report_output").args).toEqual({ reportKind: "inspection", reportId: "report-7" });
    h.double.take("open_report_output").reject(notServed("open_report_output"));
    await opened;
    expect(h.shell.globalError).toBe(notServed("open_report_output"));
  });

  it("refused shows the text in both lines and keeps the result", async () => {
    const h = await inspected();
    const exported = h.inspection.actions.exportReport();
    h.double.take("export_inspection_report").reject(notServed("export_inspection_report"));
    await exported;
    await settle();
    expect([h.shell.globalError, h.shell.snapshot]).toEqual([notServed("export_inspection_report"), notServed("export_inspection_report")]);
    expect(h.inspection.store.getState()).toMatchObject({ busy: false, receipt: null, result: { decision: "ok" } });
  });
});

describe("the brightness diagnostic", () => {
  it("sends the selected ROI's rectangle with the rule and reports the share outside it", async () => {
    const h = readyHarness();
    const run = h.inspection.actions.runBrightnessDiagnostic();
    const call = h.double.take("evaluate_roi");
    expect(call.args).toEqual({ roi: rect, settings: { minimumBrightness: 40, maximumBrightness: 220, maximumAffectedPercent: 5 } });
    call.resolve({ mode: "brightness-range", status: "ng", differencePercent: 12.345, thresholdPercent: 5, affectedPixels: 1, inspectedPixels: 8, averageBrightness: null, message: "", roi: rect });
    await run;
    expect(h.text(h.shell.snapshot)).toBe("Brightness diagnostic NG · 12.35% outside the configured range.");
  });

  it("shows the core's refusal of limits as typed", async () => {
    const h = readyHarness();
    h.inspection.actions.setBrightnessRule({ minimumBrightness: 200, maximumBrightness: 100, maximumAffectedPercent: 5 });
    const run = h.inspection.actions.runBrightnessDiagnostic();
    h.double.take("evaluate_roi").reject({ code: "invalid_brightness_range", message: "Minimum brightness must not exceed maximum brightness.", recoverable: true });
    await run;
    expect(h.shell.globalError).toBe("Minimum brightness must not exceed maximum brightness.");
    expect(h.inspection.store.getState().roiEvaluation).toBeNull();
  });
});
