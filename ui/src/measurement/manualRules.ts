// Pure rules of manual measurement: the tools, new definitions and their names, the coordinate
// form's defaults and validity, the known-distance limits and the restore texts.
import type {
  ImagePoint,
  ManualMeasurementDefinition,
  ManualMeasurementGeometry,
  Size,
} from "../gateway/records";
import { limitTo } from "../kit/limits";

export type ManualTool = "calibration" | "line" | "rectangle" | "angle" | "circle" | "polygon";

export interface ManualToolInfo {
  id: ManualTool;
  label: string;
  name: string;
  hint: string;
  // Points placed on the stage before the tool measures; 0 for the dragged rectangle.
  points: number;
  instruction: string;
}

export const manualTools: readonly ManualToolInfo[] = [
  { id: "calibration", label: "Calibrate", name: "Calibration", hint: "2 points", points: 2, instruction: "Click two points spanning the known physical distance." },
  { id: "line", label: "Line", name: "Line", hint: "2 points", points: 2, instruction: "Click the two endpoints of the line." },
  { id: "rectangle", label: "Rectangle", name: "Rectangle", hint: "drag", points: 0, instruction: "Drag over the rectangle to measure width, height, and area." },
  { id: "angle", label: "Angle", name: "Angle", hint: "3 points", points: 3, instruction: "Click point A, the vertex, then point C." },
  { id: "circle", label: "Circle", name: "Circle", hint: "3 points", points: 3, instruction: "Click three distinct points on the circle." },
  { id: "polygon", label: "Polygon", name: "Polygon", hint: "3+ points", points: 3, instruction: "Click at least three polygon vertices, then finish the polygon." },
];

export function toolInfo(tool: ManualTool): ManualToolInfo {
  return manualTools.find((t) => t.id === tool) as ManualToolInfo;
}

// The smallest free number, so that a removed "measurement-2" is reused by the next one.
export function newDefinition(
  definitions: readonly ManualMeasurementDefinition[],
  tool: ManualTool,
  geometry: ManualMeasurementGeometry,
): ManualMeasurementDefinition {
  const taken = new Set(definitions.map((d) => d.id));
  let n = 1;
  while (taken.has(`measurement-${n}`)) n += 1;
  return { id: `measurement-${n}`, label: `${toolInfo(tool).name} ${n}`, geometry };
}

// The geometry the placed points make with a point tool; the polygon takes every point.
export function geometryFromPoints(tool: ManualTool, p: readonly ImagePoint[]): ManualMeasurementGeometry | null {
  switch (tool) {
    case "line":
      return { type: "line", point1: p[0], point2: p[1] };
    case "angle":
      return { type: "angle", pointA: p[0], vertex: p[1], pointC: p[2] };
    case "circle":
      return { type: "circle", point1: p[0], point2: p[1], point3: p[2] };
    case "polygon":
      return { type: "polygon", points: [...p] };
    default:
      return null;
  }
}

export const minimumKnownDistance = 0.000001;
export const maximumKnownDistance = 1000000;

export function limitKnownDistance(value: number): number {
  return limitTo(value, minimumKnownDistance, maximumKnownDistance);
}

// Within the double-precision epsilon the typed distance is the one already applied.
export function knownDistanceApplied(distance: number, applied: number): boolean {
  return Math.abs(distance - applied) <= Number.EPSILON;
}

export function restorationFailureText(code: string | null): string {
  const c = code ?? "";
  if (c.includes("calibration")) return "Calibration does not match this measurement. Recalibrate and reload the setup.";
  if (c.includes("geometry") || c.includes("point")) return "Saved measurement geometry is invalid. Redraw this measurement.";
  return "This measurement could not be evaluated on the current frame. Capture a fresh frame and reload the setup.";
}

// The coordinate form: a rectangle for the rectangle tool, else two fields per point (the
// polygon offers a triangle), reset whenever the tool or the frame size changes.
const pointFractions: readonly [number, number][] = [
  [0.25, 0.25],
  [0.75, 0.25],
  [0.5, 0.75],
];

export function coordinatePointCount(tool: ManualTool): number {
  return tool === "rectangle" ? 0 : tool === "calibration" || tool === "line" ? 2 : 3;
}

export function defaultCoordinatePoints(tool: ManualTool, frame: Size): ImagePoint[] {
  return pointFractions
    .slice(0, coordinatePointCount(tool))
    .map(([fx, fy]) => ({ x: Math.floor(frame.width * fx), y: Math.floor(frame.height * fy) }));
}

export function coordinatePointsValid(points: readonly ImagePoint[], frame: Size | null): boolean {
  if (!frame) return false;
  return points.every(
    (p) => Number.isInteger(p.x) && Number.isInteger(p.y) && p.x >= 0 && p.x < frame.width && p.y >= 0 && p.y < frame.height,
  );
}
