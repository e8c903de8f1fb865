import { describe, expect, it } from "vitest";
import { showMessage } from "../i18n/messages";
import { batchResult, repeatabilitySummary, toolResult } from "../testing/records";
import { mergeAutoMeasurementResults, repeatabilityRangeText } from "./autoResults";
import {
  attachSearchRoi,
  autoKindLabel,
  changeEvaluationMode,
  changeKind,
  changeTolerance,
  changeToleranceUnit,
  createAutoTool,
  defaultAutoTolerance,
  newRunId,
  setEdgeNumber,
} from "./autoTools";

const rect = { x: 10, y: 20, width: 300, height: 80 };

describe("a new automatic tool", () => {
  it.each([
    [[], "auto-tool-1", "Auto Measure 1"],
    [["auto-tool-1", "auto-tool-3"], "auto-tool-2", "Auto Measure 2"],
    [["auto-tool-2"], "auto-tool-1", "Auto Measure 1"],
  ])("beside %j is %s named %s", (ids, id, name) => {
    const tools = ids.map((i) => ({ ...createAutoTool("width", []), id: i }));
    expect(createAutoTool("gap", tools)).toMatchObject({ id, name, toolType: "gap", direction: "horizontal", evaluationMode: "measure-only", searchRoi: null });
  });

  it("gets its Search ROI with the tool's kind, direction and polarity; a redraw keeps its identity", () => {
    const tool = attachSearchRoi(createAutoTool("circle-diameter", []), rect, 100);
    expect(tool.searchRoi).toEqual({
      id: "auto-tool-1-search-roi",
      name: "Auto Measure 1 Search ROI",
      roiType: "circle",
      rect,
      direction: "any",
      polarity: "any",
      enabled: true,
      searchAreaMode: "search-roi",
      linkedToolId: "auto-tool-1",
      createdAtMs: 100,
      updatedAtMs: 100,
    });
    const redrawn = attachSearchRoi({ ...tool, name: "Renamed" }, { ...rect, x: 50 }, 200);
    expect(redrawn.searchRoi).toMatchObject({ id: "auto-tool-1-search-roi", name: "Auto Measure 1 Search ROI", createdAtMs: 100, updatedAtMs: 200, rect: { x: 50 } });
  });

  it.each([
    ["edge-angle", "Edge Angle"],
    ["rectangle-width-height", "Width / Height"],
    ["spline-fit", "spline-fit"],
  ])("of stored kind %s is labelled %s", (kind, label) => {
    expect(autoKindLabel(kind)).toBe(label);
  });
});

describe("switching a tool's kind", () => {
  const width = attachSearchRoi(createAutoTool("width", []), rect, 1);
  it.each([
    ["height", "vertical", "edge-distance"],
    ["circle-diameter", "any", "circle"],
    ["rectangle-width-height", "any", "rectangle-width-height"],
    ["gap", "horizontal", "edge-distance"],
  ])("to %s sets direction %s and Search ROI type %s", (kind, direction, roiType) => {
    const switched = changeKind(width, kind);
    expect([switched.direction, switched.searchRoi?.direction, switched.searchRoi?.roiType]).toEqual([direction, direction, roiType]);
  });
});

describe("edge settings are limited into their ranges", () => {
  const tool = createAutoTool("width", []);
  it.each([
    ["threshold", 300, 255],
    ["threshold", Number.NaN, 1],
    ["threshold", 0, 1],
    ["threshold", 12.6, 13],
    ["edgeBandRatio", 0.6, 0.45],
    ["edgeBandRatio", 0.333, 0.333],
    ["minimumEdgePointsPerBand", 2, 3],
    ["maximumEdgePoints", 5000, 2000],
    ["maximumEdgePoints", 19, 20],
  ] as const)("%s typed as %s becomes %s", (key, typed, stored) => {
    expect(setEdgeNumber(tool, key, typed).edgeSettings[key]).toBe(stored);
  });
});

describe("tolerances", () => {
  it("checking OK / NG fills the missing bands with the default", () => {
    expect(changeEvaluationMode(createAutoTool("width", []), "tolerance-check")).toMatchObject({ tolerance: defaultAutoTolerance, widthTolerance: null });
    expect(changeEvaluationMode(createAutoTool("rectangle-width-height", []), "tolerance-check")).toMatchObject({
      tolerance: null,
      widthTolerance: defaultAutoTolerance,
      heightTolerance: defaultAutoTolerance,
    });
  });

  it("a unit change empties all five values and keeps mode and the enabled flag", () => {
    const tool = changeTolerance(createAutoTool("width", []), "tolerance", { enabled: false, mode: "min-max", minimumValue: 1, maximumValue: 2 });
    expect(changeToleranceUnit(tool, "tolerance", "px").tolerance).toEqual({
      enabled: false,
      mode: "min-max",
      targetValue: null,
      tolerancePlus: null,
      toleranceMinus: null,
      minimumValue: null,
      maximumValue: null,
      unit: "px",
    });
  });

  it("a change lays the changed fields over the current band, over the default", () => {
    const tool = changeTolerance(createAutoTool("width", []), "tolerance", { targetValue: 200 });
    expect(changeTolerance(tool, "tolerance", { tolerancePlus: null }).tolerance).toEqual({ ...defaultAutoTolerance, targetValue: 200, tolerancePlus: null });
  });
});

describe("merging a run into the shown result", () => {
  const all = batchResult("run-all", [toolResult("auto-tool-1", "ok", 10), toolResult("auto-tool-2", "ng", 20)]);

  it("keeps the other tools, replaces the run tool in place and recounts", () => {
    const merged = mergeAutoMeasurementResults(all, batchResult("run-b", [toolResult("auto-tool-2", "ok", 21)]));
    expect(merged.results.map((r) => [r.toolId, r.status])).toEqual([
      ["auto-tool-1", "ok"],
      ["auto-tool-2", "ok"],
    ]);
    expect(merged).toMatchObject({ runId: "run-b", toolCount: 2, measuredCount: 2, okCount: 2, ngCount: 0 });
  });

  it("puts a tool not shown yet last and counts not-supported as an error", () => {
    const merged = mergeAutoMeasurementResults(all, batchResult("run-c", [toolResult("auto-tool-3", "not-supported")]));
    expect(merged.results.map((r) => r.toolId)).toEqual(["auto-tool-1", "auto-tool-2", "auto-tool-3"]);
    expect(merged).toMatchObject({ toolCount: 3, measuredCount: 2, errorCount: 1 });
  });

  it("starts from the answer alone when nothing is shown", () => {
    expect(mergeAutoMeasurementResults(null, all)).toEqual(all);
  });
});

describe("the range text of a repeatability summary", () => {
  it.each([
    ["a rectangle with both ranges", { toolType: "rectangle-width-height", widthRange: 0.1234, heightRange: 0.2, unit: "mm" }, "width range 0.123 mm · height range 0.200 mm"],
    ["a rectangle without its height range", { toolType: "rectangle-width-height", widthRange: 0.1, heightRange: null, range: 0.5 }, "range 0.500 px · σ 0.080 px"],
    ["no range", { range: null }, "range unavailable"],
    ["no standard deviation", { range: 1, stdDev: null }, "range 1.000 px · σ 0.000 px"],
  ])("for %s", (_, changes, text) => {
    expect(showMessage("en", repeatabilityRangeText(repeatabilitySummary(changes)))).toBe(text);
  });
});

describe("run identifiers", () => {
  it("come from the cryptographic source, else from the clock", () => {
    expect(newRunId({ randomUUID: () => "6f1c1d1e-0000-4000-8000-000000000000" })).toBe("6f1c1d1e-0000-4000-8000-000000000000");
    expect(newRunId({}, () => 1234)).toBe("auto-1234");
  });
});
