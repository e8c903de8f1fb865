import { describe, expect, it } from "vitest";
import type { AutoMeasurementTool } from "../gateway/records";
import { settle } from "../testing/gatewayDouble";
import { createPanelHarness, type PanelHarness } from "../testing/panelHarness";
import { batchResult, calibration, repeatabilitySummary, toolResult } from "../testing/records";
import { currentReceipt } from "./autoState";

const rect = { x: 100, y: 180, width: 300, height: 80 };

function withTools(kinds: string[]) {
  const h = createPanelHarness();
  h.paint("a".repeat(32));
  for (const kind of kinds) {
    h.auto.actions.startAdd(kind);
    h.auto.actions.applySearchRoiRect(rect);
  }
  return h;
}

const tools = (h: PanelHarness) => h.auto.store.getState().tools;
const message = (h: PanelHarness) => h.text(h.auto.store.getState().message);

describe("adding and drawing tools", () => {
  it("a rectangle creates the pending tool with its Search ROI and selects it", () => {
    const h = withTools(["width"]);
    expect(tools(h)).toHaveLength(1);
    expect(h.auto.store.getState()).toMatchObject({ selectedToolId: "auto-tool-1", pendingKind: null });
    expect(message(h)).toBe("Auto Measure 1 created with a 300 × 80 px Search ROI.");
  });

  it.each([
    ["with nothing selected", [], "Choose a tool type, then draw its Search ROI."],
    ["with a tool selected", ["width"], "Select “Redraw Search ROI” before drawing on the image."],
  ])("a rectangle with nothing pending, %s, only tells what to choose", (_, kinds, text) => {
    const h = withTools(kinds);
    const before = tools(h);
    h.auto.actions.applySearchRoiRect({ ...rect, x: 0 });
    expect(tools(h)).toEqual(before);
    expect(message(h)).toBe(text);
  });

  it("a redraw replaces the Search ROI of the selected tool and keeps its identity", () => {
    const h = withTools(["width"]);
    const before = tools(h)[0].searchRoi;
    h.auto.actions.beginRedraw();
    h.auto.actions.applySearchRoiRect({ x: 5, y: 6, width: 70, height: 80 });
    const after = tools(h)[0].searchRoi;
    expect(after).toMatchObject({ id: before?.id, name: before?.name, createdAtMs: before?.createdAtMs, rect: { x: 5, y: 6, width: 70, height: 80 } });
    expect(h.auto.store.getState().redrawingToolId).toBeNull();
    expect(message(h)).toBe("Auto Measure 1 Search ROI redrawn to 70 × 80 px.");
  });
});

describe("running tools", () => {
  it("Run all replaces the result and Run selected merges into it", async () => {
    const h = withTools(["width", "height"]);
    const all = h.auto.actions.run(true);
    const call = h.double.take("run_auto_measurement");
    expect((call.args.request as { tools: AutoMeasurementTool[] }).tools.map((t) => t.id)).toEqual(["auto-tool-1", "auto-tool-2"]);
    call.resolve(batchResult("run-1", [toolResult("auto-tool-1", "measured", 200), toolResult("auto-tool-2", "measured", 80)]));
    await all;
    const selected = h.auto.actions.run(false);
    h.double.take("run_auto_measurement").resolve(batchResult("run-2", [toolResult("auto-tool-2", "ng", 81)]));
    await selected;
    const result = h.auto.store.getState().result;
    expect(result?.results.map((r) => r.status)).toEqual(["measured", "ng"]);
    expect(result).toMatchObject({ runId: "run-2", toolCount: 2, measuredCount: 2, ngCount: 1 });
    expect(message(h)).toBe("1/1 measured · 0 OK · 1 NG · 0 warning · 0 error.");
  });

  it("sends the shared calibration with the run", async () => {
    const h = withTools(["width"]);
    h.manual.store.dispatch({ type: "calibrated", calibration: calibration(0.05) });
    void h.auto.actions.run(true);
    expect((h.double.take("run_auto_measurement").args.request as { calibration: unknown }).calibration).toEqual(calibration(0.05));
  });

  it("drops an answer that arrives after a tool was edited", async () => {
    const h = withTools(["width"]);
    const run = h.auto.actions.run(true);
    h.auto.actions.rename("Left flange");
    h.double.take("run_auto_measurement").resolve(batchResult("run-1", [toolResult("auto-tool-1", "ok", 200)]));
    await run;
    expect(h.auto.store.getState()).toMatchObject({ result: null, busy: false });
    expect(tools(h)[0].searchRoi?.name).toBe("Left flange Search ROI");
  });

  it.each([
    ["Run all without enabled tools", (h: PanelHarness) => h.auto.actions.run(true), [], "Add and enable at least one automatic tool."],
    ["Run selected without a selection", (h: PanelHarness) => h.auto.actions.run(false), [], "Select an automatic tool first."],
    ["edge preview of a disabled tool", (h: PanelHarness) => (h.auto.actions.setEnabled(false), h.auto.actions.previewEdges()), ["width"], "Select and enable an automatic tool before previewing edges."],
  ])("%s sends nothing", async (_, act, kinds, text) => {
    const h = withTools(kinds);
    await act(h);
    expect(h.double.calls).toEqual([]);
    expect(message(h)).toBe(text);
  });

  it.each([
    ["before any frame since the source changed", 0, false, "Wait for a preview frame before running."],
    ["before the resumed frame", 5, false, "Wait for the resumed live frame before running Auto Measurement."],
  ])("is refused %s", async (_, frameCount, resumed, text) => {
    const h = withTools(["width"]);
    h.counters.frameCount = frameCount;
    h.counters.resumedFrame = resumed;
    await h.auto.actions.run(true);
    expect(h.double.calls).toEqual([]);
    expect(message(h)).toBe(text);
  });

  it("repeatability merges the last sample and summarises the spread", async () => {
    const h = withTools(["width"]);
    const test = h.auto.actions.testRepeatability();
    const call = h.double.take("run_auto_measurement_repeatability");
    expect(call.args.request).toMatchObject({ runsRequested: 3, calibration: null, tool: { id: "auto-tool-1" } });
    call.resolve({ runId: "rep-1", createdAtMs: 5, frameSize: { width: 1280, height: 720 }, latestResult: toolResult("auto-tool-1", "measured", 200), summary: repeatabilitySummary() });
    await test;
    expect(h.auto.store.getState().result).toMatchObject({ runId: "rep-1", toolCount: 1 });
    expect(message(h)).toBe("Repeatability GOOD · 3/3 valid · range 0.200 px · σ 0.080 px. Repeatability is stable under the current setup.");
  });
});

describe("exporting automatic results", () => {
  it("refused by a build that does not serve it shows the text and keeps the result", async () => {
    const h = withTools(["width"]);
    const run = h.auto.actions.run(true);
    h.double.take("run_auto_measurement").resolve(batchResult("run-1", [toolResult("auto-tool-1", "measured", 200)]));
    await run;
    const exported = h.auto.actions.exportResult("csv");
    const call = h.double.take("export_auto_measurement");
    expect(call.args).toMatchObject({ format: "csv", request: { recipeName: "Ad hoc Auto Measurement", frameSource: "Synthetic camera", result: { runId: "run-1" } } });
    call.reject("Command export_auto_measurement not found");
    await exported;
    await settle();
    expect(h.shell.globalError).toBe("Command export_auto_measurement not found");
    expect(h.auto.store.getState()).toMatchObject({ busy: false, receipt: null, result: { runId: "run-1" }, message: "Command export_auto_measurement not found" });
  });

  it("counts a receipt as current only for the result it was written from", async () => {
    const h = withTools(["width"]);
    h.auto.store.dispatch({ type: "resultShown", result: batchResult("run-1", []) });
    const exported = h.auto.actions.exportResult("json");
    h.double.take("export_auto_measurement").resolve({ format: "json", path: "/p/run-1.json", filename: "run-1.json", runId: "run-1", createdAtMs: 1 });
    await exported;
    expect(message(h)).toBe("JSON exported · /p/run-1.json");
    expect(currentReceipt(h.auto.store.getState())?.runId).toBe("run-1");
    h.auto.store.dispatch({ type: "resultShown", result: batchResult("run-2", []) });
    expect(currentReceipt(h.auto.store.getState())).toBeNull();
  });
});
