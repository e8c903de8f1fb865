// Pure rules of the automatic tools: the kinds offered, a new tool and its Search ROI, and every
// edit of the selected tool (kind switches, clamped edge settings, tolerances and their units).
import type {
  AutoMeasurementSearchRoi,
  AutoMeasurementSearchRoiType,
  AutoMeasurementTolerance,
  AutoMeasurementTool,
  Roi,
} from "../gateway/records";
import { limitField, type LimitedField } from "../kit/limits";

export const offeredAutoKinds: readonly { kind: string; label: string }[] = [
  { kind: "edge-distance", label: "Edge Distance" },
  { kind: "gap", label: "Gap" },
  { kind: "width", label: "Width" },
  { kind: "height", label: "Height" },
  { kind: "circle-diameter", label: "Circle Diameter" },
  { kind: "rectangle-width-height", label: "Width / Height" },
];

// Stored tools may hold kinds the add buttons no longer offer.
export function autoKindLabel(kind: string): string {
  if (kind === "edge-angle") return "Edge Angle";
  return offeredAutoKinds.find((k) => k.kind === kind)?.label ?? kind;
}

const edgePairKinds: ReadonlySet<string> = new Set(["edge-distance", "gap", "width", "height"]);

export function isEdgePairKind(kind: string): boolean {
  return edgePairKinds.has(kind);
}

export function defaultDirection(kind: string): string {
  if (kind === "height") return "vertical";
  return isEdgePairKind(kind) ? "horizontal" : "any";
}

export function searchRoiType(kind: string): AutoMeasurementSearchRoiType {
  if (kind === "circle-diameter") return "circle";
  if (kind === "rectangle-width-height") return "rectangle-width-height";
  if (kind === "edge-angle") return "edge-angle";
  return "edge-distance";
}

// The smallest free number, so that ids 1 and 3 leave 2 for the next tool.
export function nextAutoToolId(tools: readonly AutoMeasurementTool[]): string {
  const taken = new Set(tools.map((t) => t.id));
  let n = 1;
  while (taken.has(`auto-tool-${n}`)) n += 1;
  return `auto-tool-${n}`;
}

function toolNumber(id: string): string {
  const tail = id.slice(id.lastIndexOf("-") + 1);
  return /^\d+$/.test(tail) ? String(Number(tail)) : "1";
}

export function createAutoTool(kind: string, tools: readonly AutoMeasurementTool[]): AutoMeasurementTool {
  const id = nextAutoToolId(tools);
  return {
    id,
    name: `Auto Measure ${toolNumber(id)}`,
    toolType: kind,
    enabled: true,
    searchRoi: null,
    edgeSettings: { threshold: 30, smoothingEnabled: true, maximumEdgePoints: 200, edgeBandRatio: 0.25, minimumEdgePointsPerBand: 8 },
    direction: defaultDirection(kind),
    polarity: "any",
    evaluationMode: "measure-only",
    tolerance: null,
    widthTolerance: null,
    heightTolerance: null,
  };
}

// A redraw keeps the Search ROI's id, name and creation time; only the rectangle and update time move.
export function attachSearchRoi(tool: AutoMeasurementTool, rect: Roi, now: number): AutoMeasurementTool {
  const existing = tool.searchRoi;
  const searchRoi: AutoMeasurementSearchRoi = {
    id: existing?.id ?? `${tool.id}-search-roi`,
    name: existing?.name ?? `${tool.name} Search ROI`,
    roiType: searchRoiType(tool.toolType),
    rect: { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
    direction: tool.direction,
    polarity: tool.polarity,
    enabled: true,
    searchAreaMode: "search-roi",
    linkedToolId: tool.id,
    createdAtMs: existing?.createdAtMs ?? now,
    updatedAtMs: now,
  };
  return { ...tool, searchRoi };
}

export const defaultAutoTolerance: AutoMeasurementTolerance = {
  enabled: true,
  mode: "target-plus-minus",
  targetValue: 10,
  tolerancePlus: 0.1,
  toleranceMinus: 0.1,
  minimumValue: null,
  maximumValue: null,
  unit: "mm",
};

export function renameTool(tool: AutoMeasurementTool, name: string): AutoMeasurementTool {
  return { ...tool, name, searchRoi: tool.searchRoi ? { ...tool.searchRoi, name: `${name} Search ROI` } : null };
}

export function changeKind(tool: AutoMeasurementTool, kind: string): AutoMeasurementTool {
  const direction = defaultDirection(kind);
  return {
    ...tool,
    toolType: kind,
    direction,
    searchRoi: tool.searchRoi ? { ...tool.searchRoi, roiType: searchRoiType(kind), direction } : null,
  };
}

export function changeDirection(tool: AutoMeasurementTool, direction: string): AutoMeasurementTool {
  return { ...tool, direction, searchRoi: tool.searchRoi ? { ...tool.searchRoi, direction } : null };
}

export function changePolarity(tool: AutoMeasurementTool, polarity: string): AutoMeasurementTool {
  return { ...tool, polarity, searchRoi: tool.searchRoi ? { ...tool.searchRoi, polarity } : null };
}

export type EdgeNumberKey = "threshold" | "edgeBandRatio" | "minimumEdgePointsPerBand" | "maximumEdgePoints";

export interface EdgeNumberField extends LimitedField<EdgeNumberKey> {
  edgePairOnly: boolean;
}

export const edgeNumberFields: readonly EdgeNumberField[] = [
  { key: "threshold", label: "EDGE THRESHOLD", min: 1, max: 255, step: 1, whole: true, edgePairOnly: false },
  { key: "edgeBandRatio", label: "EDGE BAND RATIO", min: 0.05, max: 0.45, step: 0.01, whole: false, edgePairOnly: true },
  { key: "minimumEdgePointsPerBand", label: "MIN POINTS / BAND", min: 3, max: 200, step: 1, whole: true, edgePairOnly: true },
  { key: "maximumEdgePoints", label: "MAX EDGE POINTS", min: 20, max: 2000, step: 10, whole: true, edgePairOnly: true },
];

export function edgeFieldEditable(field: EdgeNumberField, kind: string): boolean {
  if (field.edgePairOnly) return isEdgePairKind(kind);
  return kind !== "rectangle-width-height";
}

export function setEdgeNumber(tool: AutoMeasurementTool, key: EdgeNumberKey, value: number): AutoMeasurementTool {
  const field = edgeNumberFields.find((x) => x.key === key) as EdgeNumberField;
  return { ...tool, edgeSettings: { ...tool.edgeSettings, [key]: limitField(field, value) } };
}

export type ToleranceSlot = "tolerance" | "widthTolerance" | "heightTolerance";

export function toleranceSlots(kind: string): ToleranceSlot[] {
  return kind === "rectangle-width-height" ? ["widthTolerance", "heightTolerance"] : ["tolerance"];
}

// Choosing an evaluation fills a missing tolerance with the default, so that "Check OK / NG" has
// something to check against.
export function changeEvaluationMode(tool: AutoMeasurementTool, mode: string): AutoMeasurementTool {
  const next: AutoMeasurementTool = { ...tool, evaluationMode: mode };
  for (const slot of toleranceSlots(tool.toolType)) {
    if (!next[slot]) next[slot] = { ...defaultAutoTolerance };
  }
  return next;
}

export function changeTolerance(
  tool: AutoMeasurementTool,
  slot: ToleranceSlot,
  changes: Partial<AutoMeasurementTolerance>,
): AutoMeasurementTool {
  return { ...tool, [slot]: { ...defaultAutoTolerance, ...(tool[slot] ?? {}), ...changes } };
}

// Values typed in one unit mean nothing in another, so a unit change empties all five.
export function changeToleranceUnit(tool: AutoMeasurementTool, slot: ToleranceSlot, unit: string): AutoMeasurementTool {
  return changeTolerance(tool, slot, {
    unit,
    targetValue: null,
    tolerancePlus: null,
    toleranceMinus: null,
    minimumValue: null,
    maximumValue: null,
  });
}

// Pages outside a secure context have no randomUUID.
export function newRunId(random: { randomUUID?: () => string } = globalThis.crypto ?? {}, now: () => number = Date.now): string {
  return typeof random.randomUUID === "function" ? random.randomUUID() : `auto-${now()}`;
}
