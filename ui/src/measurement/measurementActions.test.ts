import { describe, expect, it } from "vitest";
import type { ManualMeasurementDefinition } from "../gateway/records";
import { settle } from "../testing/gatewayDouble";
import { createPanelHarness, type PanelHarness } from "../testing/panelHarness";
import { batchResult, calibration, lineResult, toolResult } from "../testing/records";

const frameA = "a".repeat(32);
const frameB = "b".repeat(32);

async function placeLine(h: PanelHarness, from = { x: 10, y: 10 }, to = { x: 110, y: 10 }) {
  void h.manual.actions.placePoint(from);
  return h.manual.actions.placePoint(to);
}

function answerEvaluation(h: PanelHarness, lengthMillimeters = 10) {
  const call = h.double.take("evaluate_manual_measurement");
  const request = call.args.request as { definition: ManualMeasurementDefinition; evidenceId: string };
  call.resolve(lineResult(request.definition.id, request.definition.label, lengthMillimeters, 100));
  return request;
}

function lineHarness() {
  const h = createPanelHarness();
  h.paint(frameA);
  h.manual.actions.selectTool("line");
  return h;
}

describe("measuring on the stage", () => {
  it("without a frame on screen places no point and says why", async () => {
    const h = createPanelHarness();
    h.manual.actions.selectTool("line");
    h.manual.actions.checkFrameOnScreen();
    await h.manual.actions.placePoint({ x: 1, y: 1 });
    expect(h.manual.store.getState().pendingPoints).toEqual([]);
    expect(h.manual.store.getState().message).toBe("Wait for the live preview to display a frame, then try the measurement again.");
  });

  it("the second line point sends one evaluation and names the new definition Line 1", async () => {
    const h = lineHarness();
    const measured = placeLine(h);
    expect(h.double.sent("evaluate_manual_measurement")).toHaveLength(1);
    const request = answerEvaluation(h);
    await measured;
    expect(request.definition).toMatchObject({ id: "measurement-1", label: "Line 1", geometry: { type: "line" } });
    expect(h.manual.store.getState().message).toMatchObject({ source: "{label} added · {metrics}.", values: { label: "Line 1" } });
    expect(h.manual.store.getState().pendingPoints).toEqual([]);
  });

  it("keeps one evidence frame through pause and resume until it is forgotten", async () => {
    const h = lineHarness();
    const first = placeLine(h);
    expect(answerEvaluation(h).evidenceId).toBe(frameA);
    await first;
    h.pause();
    const second = placeLine(h);
    expect(answerEvaluation(h).evidenceId).toBe(frameA);
    await second;
    h.resume();
    h.paint(frameB);
    const third = placeLine(h);
    expect(answerEvaluation(h).evidenceId).toBe(frameA);
    await third;
    expect(h.manual.store.getState().definitions.map((d) => d.label)).toEqual(["Line 1", "Line 2", "Line 3"]);
    h.manual.actions.clearMeasurements();
    const fourth = placeLine(h);
    expect(answerEvaluation(h).evidenceId).toBe(frameB);
    await fourth;
  });

  it("drops an answer whose frame generation ended, and a first failure frees the evidence", async () => {
    const h = lineHarness();
    const late = placeLine(h);
    h.invalidate(true);
    h.paint(frameB);
    answerEvaluation(h);
    await late;
    expect(h.manual.store.getState().definitions).toEqual([]);

    const failed = placeLine(h);
    h.double.take("evaluate_manual_measurement").reject({ code: "measurement_calibration_required", message: "Calibrate before measuring line dimensions.", recoverable: true });
    await failed;
    expect(h.counters.frozenEvidenceId).toBeNull();
    expect(h.shell.globalError).toBe("Calibrate before measuring line dimensions.");
    expect(h.manual.store.getState().message).toBe("Calibrate before measuring line dimensions.");
  });
});

describe("calibration", () => {
  it("from two points freezes the frame, re-evaluates the measurements and clears the automatic results", async () => {
    const h = lineHarness();
    const measured = placeLine(h);
    answerEvaluation(h, 10);
    await measured;
    h.auto.store.dispatch({ type: "resultShown", result: batchResult("run-1", [toolResult("auto-tool-1", "measured", 5)]) });
    h.manual.actions.selectTool("calibration");
    h.manual.actions.setKnownDistance(20);
    const calibrated = placeLine(h, { x: 100, y: 240 }, { x: 300, y: 240 });
    const call = h.double.take("calibrate_measurement");
    expect(call.args.request).toMatchObject({ evidenceId: frameA, point1: { x: 100, y: 240 }, point2: { x: 300, y: 240 }, realDistanceMillimeters: 20 });
    call.resolve(calibration(0.1, 200));
    await settle();
    expect(h.auto.store.getState().result).toBeNull();
    answerEvaluation(h, 20);
    await calibrated;
    expect(h.text(h.manual.store.getState().message)).toBe("Calibrated · 0.100000 mm/px over 200.0 px.");
    expect(h.manual.store.getState().results[0].metrics).toMatchObject({ lengthMillimeters: 20 });
  });

  it("a known distance already applied sends nothing; a new one recalibrates the same points", async () => {
    const h = lineHarness();
    h.manual.store.dispatch({ type: "calibrated", calibration: calibration(0.1, 200) });
    h.manual.actions.setKnownDistance(20);
    await h.manual.actions.commitKnownDistance();
    expect(h.double.calls).toEqual([]);
    expect(h.text(h.manual.store.getState().message)).toBe("Known distance 20 mm is already applied to the current calibration.");

    h.manual.actions.setKnownDistance(40);
    const updated = h.manual.actions.commitKnownDistance();
    const call = h.double.take("calibrate_measurement");
    expect(call.args.request).toMatchObject({ point1: { x: 100, y: 100 }, point2: { x: 300, y: 100 }, realDistanceMillimeters: 40 });
    call.resolve(calibration(0.2, 200));
    await updated;
    expect(h.text(h.manual.store.getState().message)).toBe("Calibration updated to 40 mm · 0.200000 mm/px. Existing measurements were recalculated.");
  });

  it("an answer for a cleared configuration is dropped", async () => {
    const h = lineHarness();
    h.manual.actions.selectTool("calibration");
    const calibrated = placeLine(h);
    h.manual.actions.clearMeasurements();
    h.double.take("calibrate_measurement").resolve(calibration());
    await calibrated;
    expect(h.manual.store.getState().calibration).toBeNull();
  });

  it("cleared with two measurements says so, returns to Calibrate and tells Auto Measurement", () => {
    const h = lineHarness();
    h.manual.store.dispatch({ type: "calibrated", calibration: calibration() });
    for (const id of ["measurement-1", "measurement-2"]) {
      h.manual.store.dispatch({ type: "measured", definition: { id, label: id, geometry: { type: "line", point1: { x: 0, y: 0 }, point2: { x: 1, y: 1 } } }, result: lineResult(id, id, 1, 1) });
    }
    h.manual.actions.clearCalibration();
    const s = h.manual.store.getState();
    expect([s.calibration, s.definitions.length, s.tool]).toEqual([null, 0, "calibration"]);
    expect(h.text(s.message)).toBe(
      "Shared calibration cleared with 2 dependent measurements. Set a new calibration before measuring physical dimensions.",
    );
    expect(h.auto.store.getState().message).toBe("Shared calibration cleared. Auto Measurement will report pixel values until a new calibration is set.");
  });
});

describe("restoring saved definitions", () => {
  const point = (x: number) => ({ x, y: 10 });
  const definitions: ManualMeasurementDefinition[] = [
    { id: "measurement-1", label: "Line 1", geometry: { type: "line", point1: point(0), point2: point(50) } },
    { id: "measurement-2", label: "Polygon 2", geometry: { type: "polygon", points: [point(0), point(1)] } },
    { id: "measurement-3", label: "Line 3", geometry: { type: "line", point1: point(5), point2: point(60) } },
  ];
  const restore = (h: PanelHarness) =>
    h.manual.actions.restoreManualMeasurements({
      definitions,
      calibration: calibration(),
      frameSize: { width: 1280, height: 720 },
      isWanted: () => true,
      displayedFrameOnly: false,
      configurationEpoch: h.counters.configurationEpoch,
    });

  it("of three with one broken polygon reports 2 and 1 and shows the geometry reason on its row", async () => {
    const h = lineHarness();
    const restored = restore(h);
    answerEvaluation(h);
    await settle();
    h.double.take("evaluate_manual_measurement").reject({ code: "invalid_measurement_geometry", message: "A polygon needs at least three points.", recoverable: true });
    await settle();
    answerEvaluation(h);
    expect(await restored).toBe(true);
    const s = h.manual.store.getState();
    expect(h.text(s.message)).toBe("Measurements restored: 2; could not evaluate: 1. Review each affected item below.");
    expect(s.failures).toEqual({ "measurement-2": "Saved measurement geometry is invalid. Redraw this measurement." });
    expect(s.definitions).toHaveLength(3);
    expect(h.counters.frozenEvidenceId).toBe(frameA);
  });

  it("without a frame waits for the first painted one, then evaluates on it", async () => {
    const h = createPanelHarness();
    expect(await restore(h)).toBe(true);
    expect(h.double.calls).toEqual([]);
    expect(h.manual.store.getState().message).toBe("Definitions loaded. Wait for a live preview frame before evaluating them.");
    h.paint(frameB);
    const pending = h.manual.actions.restorePendingOnFrame();
    expect(h.manual.store.getState().busy).toBe(true);
    for (let i = 0; i < 3; i += 1) {
      expect(answerEvaluation(h).evidenceId).toBe(frameB);
      await settle();
    }
    await pending;
    expect(h.manual.store.getState()).toMatchObject({ busy: false, message: { source: "Measurements restored: {count}.", values: { count: 3 } } });
  });

  it("stops without changing anything when the frame it used is gone", async () => {
    const h = lineHarness();
    const restored = restore(h);
    h.invalidate(true);
    answerEvaluation(h);
    expect(await restored).toBe(false);
    expect(h.manual.store.getState().definitions).toEqual([]);
  });
});

describe("the measurement report", () => {
  it("refused by a build that does not serve it shows the text and keeps the results", async () => {
    const h = lineHarness();
    const measured = placeLine(h);
    answerEvaluation(h);
    await measured;
    const exported = h.manual.actions.exportReport();
    const call = h.double.take("export_manual_measurement_report");
    expect(call.args.request).toMatchObject({ projectName: "Unsaved Project", frameSource: "Synthetic camera", frameSize: { width: 1280, height: 720 }, calibration: null });
    call.reject("Command export_manual_measurement_report not found");
    await exported;
    expect(h.shell.globalError).toBe("Command export_manual_measurement_report not found");
    expect(h.manual.store.getState()).toMatchObject({ busy: false, receipt: null, message: "Command export_manual_measurement_report not found" });
    expect(h.manual.store.getState().results).toHaveLength(1);
  });
});
