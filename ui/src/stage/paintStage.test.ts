import { describe, expect, it } from "vitest";
import { attachSearchRoi, createAutoTool } from "../auto/autoTools";
import { calibration } from "../testing/records";
import { paintStage, type StageScene } from "./paintStage";

interface Painted {
  kind: "text" | "box";
  text?: string;
  x: number;
  y: number;
  width: number;
  height: number;
  alpha: number;
}

const alphaOf = (colour: string) => {
  const rgba = colour.match(/^rgba\(.*,\s*([\d.]+)\)$/);
  return rgba ? Number(rgba[1]) : 1;
};

// A drawing context that keeps the texts and filled boxes in the order they are painted; a
// sign is 6px wide and a 10px text reaches 10px above its baseline.
function recordingCanvas(painted: Painted[]): HTMLCanvasElement {
  const state: Record<string | symbol, unknown> = { fillStyle: "#000000" };
  const ctx = new Proxy(state, {
    get(target, key) {
      if (key === "measureText") return (text: string) => ({ width: text.length * 6 });
      if (key === "fillText")
        return (text: string, x: number, y: number) =>
          painted.push({ kind: "text", text, x, y: y - 10, width: text.length * 6, height: 12, alpha: alphaOf(String(target.fillStyle)) });
      if (key === "fillRect")
        return (x: number, y: number, width: number, height: number) =>
          painted.push({ kind: "box", x, y, width, height, alpha: alphaOf(String(target.fillStyle)) });
      return key in target ? target[key] : () => undefined;
    },
  });
  return { width: 0, height: 0, getContext: () => ctx } as unknown as HTMLCanvasElement;
}

const frame = { width: 1280, height: 720 };
const scene = (changes: Partial<StageScene>): StageScene => ({
  viewport: frame,
  devicePixelRatio: 1,
  frameSize: frame,
  image: null,
  texts: { waiting: "", newRoi: "NEW ROI", rectangle: "RECTANGLE", roi: "ROI", calibrationLabel: (d) => `${d} mm calibration` },
  interactionMode: "view",
  rois: null,
  selectedRoiId: null,
  roiResults: null,
  resultStatus: null,
  calibration: null,
  measurements: null,
  measurementResults: null,
  pendingMeasurementPoints: null,
  autoMeasurementTools: null,
  autoMeasurementResults: null,
  autoMeasurementEdgePreview: null,
  selectedAutoMeasurementToolId: null,
  dragRect: null,
  ...changes,
});

const overlap = (a: Painted, b: Painted) =>
  Math.min(a.x + a.width, b.x + b.width) > Math.max(a.x, b.x) && Math.min(a.y + a.height, b.y + b.height) > Math.max(a.y, b.y);

// The calibration line starts at (100, 100), so its label sits at (107, 93).
const toolAt = (x: number, y: number) => attachSearchRoi(createAutoTool("width", []), { x, y, width: 200, height: 120 }, 1);

describe("stage labels", () => {
  it.each([
    ["a tool's name painted over the calibration label", { calibration: calibration(), autoMeasurementTools: [toolAt(95, 82)] }],
    [
      "an ROI's name painted over a tool's name",
      { autoMeasurementTools: [toolAt(300, 300)], rois: [{ id: "roi-1", name: "Inspection ROI 1", rect: { x: 298, y: 302, width: 80, height: 60 }, isAlignmentRoi: false }] },
    ],
  ])("%s leaves the label beneath it readable", (_case, changes) => {
    const painted: Painted[] = [];
    expect(paintStage(recordingCanvas(painted), scene(changes as Partial<StageScene>))).toBe(true);
    const texts = painted.filter((p) => p.kind === "text");
    expect(texts.length).toBeGreaterThanOrEqual(2);
    const hidden = painted.flatMap((p, i) =>
      p.kind === "text" ? painted.slice(i + 1).filter((later) => later.kind === "box" && later.alpha > 0.5 && overlap(p, later)).map(() => p.text) : [],
    );
    expect(hidden).toEqual([]);
  });
});
