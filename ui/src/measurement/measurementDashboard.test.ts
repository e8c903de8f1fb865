import { describe, expect, it } from "vitest";
import type { AutoMeasurementTool } from "../gateway/records";
import { showMessage } from "../i18n/messages";
import { attachSearchRoi, createAutoTool } from "../auto/autoTools";
import { batchResult, calibration, lineResult, receipt, toolResult } from "../testing/records";
import { buildMeasurementDashboard, type MeasurementDashboardInput } from "./measurementDashboard";

const text = (m: Parameters<typeof showMessage>[1]) => showMessage("en", m);
const input: MeasurementDashboardInput = {
  mode: "manual",
  previewRunning: true,
  busy: false,
  calibration: null,
  calibrationQuality: null,
  manualMeasurements: [],
  manualResults: [],
  manualReport: null,
  autoTools: [],
  selectedAutoToolId: null,
  autoResult: null,
  recipeSaved: false,
};
const line = { id: "measurement-1", label: "Line 1", geometry: { type: "line" as const, point1: { x: 0, y: 0 }, point2: { x: 1, y: 0 } } };
const withRoi = (tool: AutoMeasurementTool) => attachSearchRoi(tool, { x: 0, y: 0, width: 50, height: 50 }, 1);
const toolA = withRoi(createAutoTool("width", []));
const toolB = createAutoTool("height", [toolA]);

describe("the measurement board in manual mode", () => {
  it.each([
    ["live, nothing measured", {}, "idle", "LIVE PREVIEW", "LIVE", "Not run"],
    ["stopped", { previewRunning: false }, "idle", "PREVIEW STOPPED", "STOPPED", "Not run"],
    ["measuring", { busy: true }, "analyzing", "MEASURING", "RUNNING", "Not run"],
    ["with a result", { manualMeasurements: [line], manualResults: [lineResult("measurement-1", "Line 1", 20, 200)] }, "measured", "MEASURED", "COMPLETE", "Ready to export"],
    [
      "with a saved report",
      { manualMeasurements: [line], manualResults: [lineResult("measurement-1", "Line 1", 20, 200)], manualReport: receipt() },
      "measured",
      "MEASURED",
      "COMPLETE",
      "Report saved",
    ],
  ])("%s", (_, changes, state, resultLabel, workflowLabel, output) => {
    const m = buildMeasurementDashboard({ ...input, ...changes });
    expect([m.state, m.resultLabel, m.workflowLabel, m.outputLabel]).toEqual([state, resultLabel, workflowLabel, output]);
  });

  it("shows the latest result with its metrics and the calibration scale", () => {
    const m = buildMeasurementDashboard({
      ...input,
      calibration: calibration(0.1),
      manualMeasurements: [line],
      manualResults: [lineResult("measurement-1", "Line 1", 20, 200)],
    });
    expect(text(m.message)).toBe("Line 1 · 20.00 mm · 200.00 px");
    expect(text(m.calibrationLabel)).toBe("CALIBRATED · 0.100000 mm/px");
    expect(text(m.resultCountLabel)).toBe("1 result");
    expect(m.branchLabel).toBe("Manual");
    expect(m.workflowSteps.map((s) => s.state)).toEqual(["current", "done", "done", "done", "ready"]);
  });
});

describe("the measurement board in auto mode", () => {
  const auto = { ...input, mode: "auto" as const };
  it.each([
    ["without tools", {}, "idle", "SETUP", "Add and enable an Auto Measurement tool to begin.", "NEEDS SETUP"],
    ["with a tool lacking its Search ROI", { autoTools: [toolA, toolB] }, "idle", "NEEDS ROI", "Define Search ROI for 1 enabled tool.", "NEEDS SETUP"],
    [
      "with two tools lacking Search ROIs",
      { autoTools: [toolB, { ...toolB, id: "auto-tool-3" }] },
      "idle",
      "NEEDS ROI",
      "Define Search ROI for 2 enabled tools.",
      "NEEDS SETUP",
    ],
    ["ready", { autoTools: [toolA] }, "ready", "READY", "All enabled tools have Search ROIs and are ready to run.", "READY"],
    ["running", { autoTools: [toolA], busy: true }, "analyzing", "MEASURING", "Running the configured automatic measurement tools…", "RUNNING"],
  ])("%s", (_, changes, state, resultLabel, message, workflowLabel) => {
    const m = buildMeasurementDashboard({ ...auto, ...changes });
    expect([m.state, m.resultLabel, text(m.message), m.workflowLabel]).toEqual([state, resultLabel, message, workflowLabel]);
  });

  it.each([
    ["an error before anything else", ["ok", "ng", "error"], "failed", "ERROR"],
    ["NG before warning", ["warning", "ng"], "ng", "NG"],
    ["warning before OK", ["ok", "warning"], "warning", "WARNING"],
    ["OK", ["ok"], "ok", "OK"],
    ["measured only", ["measured"], "measured", "MEASURED"],
  ])("ranks a run with %s", (_, statuses, state, label) => {
    const result = batchResult("run-1", statuses.map((s, i) => toolResult(`auto-tool-${i + 1}`, s)));
    const m = buildMeasurementDashboard({ ...auto, autoTools: [toolA], autoResult: result });
    expect([m.state, m.resultLabel, m.workflowLabel, m.workflowSteps[3].statusLabel]).toEqual([state, label, "COMPLETE", label]);
  });

  it("tells the selected tool's values, else that Measure Only gives no decision", () => {
    const measured = batchResult("run-1", [toolResult("auto-tool-1", "measured", 200.004), toolResult("auto-tool-2", "measured")]);
    const selected = buildMeasurementDashboard({ ...auto, autoTools: [toolA], autoResult: measured, selectedAutoToolId: "auto-tool-1" });
    expect(text(selected.message)).toBe("Auto Measure 1 · Width 200.00 px · 2/2 tools measured.");
    const last = buildMeasurementDashboard({ ...auto, autoTools: [toolA], autoResult: measured, selectedAutoToolId: "auto-tool-9" });
    expect(text(last.message)).toBe("2/2 tools measured · Measure Only does not produce an OK/NG decision.");
    const judged = batchResult("run-2", [toolResult("auto-tool-1", "ok"), toolResult("auto-tool-2", "ng")]);
    expect(text(buildMeasurementDashboard({ ...auto, autoTools: [toolA], autoResult: judged }).message)).toBe(
      "2/2 tools measured · 1 OK · 1 NG · 0 warning · 0 error.",
    );
  });

  it("marks the recipe step done only for a saved recipe, and names both branches", () => {
    const saved = buildMeasurementDashboard({ ...auto, autoTools: [toolA], recipeSaved: true, manualMeasurements: [line] });
    expect(saved.workflowSteps.map((s) => `${s.id}:${s.statusLabel}`)).toEqual(["calibration:OPTIONAL", "tools:DONE", "roi:DONE", "run:CURRENT", "recipe:DONE"]);
    expect(saved.branchLabel).toBe("Manual + Auto");
  });
});
