// Paints one stage picture: the letterboxed frame (or the waiting text), then the manual, automatic
// and ROI layers and the highlight. Colours, fonts and sizes are fixed; one full repaint per change.
import type {
  AutoMeasurementEdgePreview,
  AutoMeasurementTool,
  AutoMeasurementToolResult,
  CalibrationInfo,
  ImagePoint,
  LineSegment,
  ManualMeasurementDefinition,
  ManualMeasurementResult,
  NamedRoi,
  ReferenceRoiInspectionResult,
  Roi,
  Size,
} from "../gateway/records";
import { fixed } from "../i18n/format";
import { fitFrameRect, frameToCanvasPoint, frameToCanvasRect, type Rect } from "./geometry";

export type InteractionMode = "view" | "none" | "point" | "roi" | "roi-add" | "rectangle";

// The words painted into the picture, already in the display language.
export interface StageTexts {
  waiting: string;
  newRoi: string;
  rectangle: string;
  roi: string;
  calibrationLabel: (distance: string) => string;
}

export interface StageScene {
  viewport: Size;
  devicePixelRatio: number;
  frameSize: Size;
  image: CanvasImageSource | null;
  texts: StageTexts;
  interactionMode: InteractionMode;
  rois: NamedRoi[] | null;
  selectedRoiId: string | null;
  roiResults: ReferenceRoiInspectionResult[] | null;
  resultStatus: string | null;
  calibration: CalibrationInfo | null;
  measurements: ManualMeasurementDefinition[] | null;
  measurementResults: ManualMeasurementResult[] | null;
  pendingMeasurementPoints: ImagePoint[] | null;
  autoMeasurementTools: AutoMeasurementTool[] | null;
  autoMeasurementResults: AutoMeasurementToolResult[] | null;
  autoMeasurementEdgePreview: AutoMeasurementEdgePreview | null;
  selectedAutoMeasurementToolId: string | null;
  dragRect: Roi | null;
}

type Ctx = CanvasRenderingContext2D;

function strokePath(ctx: Ctx, points: { x: number; y: number }[], colour: string, close: boolean, dash: number[] = []) {
  if (points.length === 0) return;
  ctx.save();
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.setLineDash(dash);
  ctx.beginPath();
  points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  if (close && points.length >= 3) ctx.closePath();
  ctx.stroke();
  ctx.setLineDash([]);
  for (const p of points) {
    ctx.beginPath();
    ctx.arc(p.x, p.y, 3.5, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.restore();
}

// Labels are painted as bare text: a plate under one would hide whatever label was painted
// before it where the two meet. Only the highlight's tag has its box.
function labelAt(ctx: Ctx, anchor: { x: number; y: number }, text: string, colour: string) {
  ctx.fillStyle = colour;
  ctx.fillText(text, anchor.x + 7, Math.max(16, anchor.y - 7));
}

export function measurementLabel(definition: ManualMeasurementDefinition, result: ManualMeasurementResult | undefined): string {
  if (!result) return definition.label;
  const m = result.metrics;
  switch (m.type) {
    case "line":
      return `${fixed(m.lengthMillimeters, 2)} mm`;
    case "rectangle":
      return `${fixed(m.widthMillimeters, 2)} × ${fixed(m.heightMillimeters, 2)} mm`;
    case "angle":
      return `${fixed(m.angleDegrees, 1)}°`;
    case "circle":
      return `D ${fixed(m.diameterMillimeters, 2)} mm`;
    case "polygon":
      return `A ${fixed(m.areaMillimetersSquared, 2)} mm²`;
    default:
      return definition.label;
  }
}

function paintManual(ctx: Ctx, s: StageScene, l: Rect) {
  const toCanvas = (p: ImagePoint) => frameToCanvasPoint(p, l, s.frameSize);
  ctx.save();
  ctx.lineWidth = 2;
  ctx.font = "600 10px system-ui";
  ctx.textAlign = "left";
  if (s.calibration) {
    const a = toCanvas(s.calibration.point1);
    strokePath(ctx, [a, toCanvas(s.calibration.point2)], "#51d9e8", false);
    labelAt(ctx, a, s.texts.calibrationLabel(fixed(s.calibration.realDistanceMillimeters, 2)), "#51d9e8");
  }
  for (const definition of s.measurements ?? []) {
    const g = definition.geometry;
    const result = s.measurementResults?.find((r) => r.measurementId === definition.id);
    let anchor: ImagePoint | undefined;
    if (g.type === "line") {
      strokePath(ctx, [toCanvas(g.point1), toCanvas(g.point2)], "#f2ce5c", false);
      anchor = g.point1;
    } else if (g.type === "rectangle") {
      const r = frameToCanvasRect(g.rect, l, s.frameSize);
      ctx.strokeStyle = "#d47cff";
      ctx.strokeRect(r.x, r.y, r.width, r.height);
      anchor = { x: g.rect.x, y: g.rect.y };
    } else if (g.type === "angle") {
      strokePath(ctx, [toCanvas(g.pointA), toCanvas(g.vertex), toCanvas(g.pointC)], "#ff9f5a", false);
      anchor = g.vertex;
    } else if (g.type === "circle") {
      const metrics = result?.metrics;
      if (metrics?.type === "circle") {
        const c = toCanvas({ x: Number(metrics.centerX), y: Number(metrics.centerY) });
        ctx.strokeStyle = "#65a7ff";
        ctx.beginPath();
        ctx.arc(c.x, c.y, (Number(metrics.radiusPixels) * l.width) / s.frameSize.width, 0, Math.PI * 2);
        ctx.stroke();
      }
      strokePath(ctx, [toCanvas(g.point1), toCanvas(g.point2), toCanvas(g.point3)], "#65a7ff", false);
      anchor = g.point1;
    } else if (g.type === "polygon") {
      strokePath(ctx, g.points.map(toCanvas), "#65d989", true);
      anchor = g.points[0];
    }
    if (anchor) labelAt(ctx, toCanvas(anchor), measurementLabel(definition, result), "#dce7eb");
  }
  if (s.pendingMeasurementPoints && s.pendingMeasurementPoints.length > 0) {
    strokePath(ctx, s.pendingMeasurementPoints.map(toCanvas), "#ffffff", false, [5, 4]);
  }
  ctx.restore();
}

function segment(ctx: Ctx, line: LineSegment, l: Rect, frame: Size) {
  const a = frameToCanvasPoint({ x: line.x1, y: line.y1 }, l, frame);
  const b = frameToCanvasPoint({ x: line.x2, y: line.y2 }, l, frame);
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  ctx.lineTo(b.x, b.y);
  ctx.stroke();
}

function squares(ctx: Ctx, points: ImagePoint[], colour: string, l: Rect, frame: Size) {
  ctx.fillStyle = colour;
  for (const p of points) {
    const c = frameToCanvasPoint(p, l, frame);
    ctx.fillRect(c.x - 1.5, c.y - 1.5, 3, 3);
  }
}

function paintAuto(ctx: Ctx, s: StageScene, l: Rect) {
  ctx.save();
  ctx.font = "600 10px system-ui";
  ctx.textAlign = "left";
  for (const tool of s.autoMeasurementTools ?? []) {
    const roi = tool.searchRoi;
    if (!roi || !roi.enabled) continue;
    const selected = tool.id === s.selectedAutoMeasurementToolId;
    const r = frameToCanvasRect(roi.rect, l, s.frameSize);
    ctx.fillStyle = selected ? "rgba(255, 190, 92, 0.08)" : "rgba(255, 190, 92, 0.025)";
    ctx.fillRect(r.x, r.y, r.width, r.height);
    ctx.strokeStyle = selected ? "#ffbe5c" : "rgba(255, 190, 92, 0.58)";
    ctx.lineWidth = selected ? 2 : 1;
    ctx.setLineDash([6, 4]);
    ctx.strokeRect(r.x + 0.5, r.y + 0.5, Math.max(0, r.width - 1), Math.max(0, r.height - 1));
    ctx.setLineDash([]);
    ctx.fillStyle = selected ? "#ffbe5c" : "rgba(255, 190, 92, 0.8)";
    ctx.fillText(tool.name, r.x + 5, r.y + 14);
  }
  ctx.lineWidth = 2;
  for (const result of s.autoMeasurementResults ?? []) {
    const colour =
      result.status === "ng" || result.status === "error"
        ? "#ff675e"
        : result.status === "warning" || result.status === "not-supported"
          ? "#ffbe5c"
          : "#56d7aa";
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    const g = result.geometry as AutoMeasurementToolResult["geometry"] & Record<string, unknown>;
    if (g.type === "edge-pair") {
      const pair = g as unknown as { firstEdge: LineSegment | null; secondEdge: LineSegment | null; edgePointsA: ImagePoint[]; edgePointsB: ImagePoint[] };
      if (pair.firstEdge || pair.secondEdge) {
        if (pair.firstEdge) segment(ctx, pair.firstEdge, l, s.frameSize);
        if (pair.secondEdge) segment(ctx, pair.secondEdge, l, s.frameSize);
      } else {
        for (const points of [pair.edgePointsA ?? [], pair.edgePointsB ?? []]) {
          if (points.length < 2) continue;
          const first = points[0];
          const last = points[points.length - 1];
          segment(ctx, { x1: first.x, y1: first.y, x2: last.x, y2: last.y }, l, s.frameSize);
        }
      }
    } else if (g.type === "circle") {
      const circle = g as unknown as { centerX: number; centerY: number; radiusPixels: number };
      const c = frameToCanvasPoint({ x: circle.centerX, y: circle.centerY }, l, s.frameSize);
      ctx.beginPath();
      ctx.arc(c.x, c.y, (circle.radiusPixels * l.width) / s.frameSize.width, 0, Math.PI * 2);
      ctx.stroke();
      ctx.fillRect(c.x - 2, c.y - 2, 4, 4);
    } else if (g.type === "rectangle") {
      const rect = g as unknown as { left: number; top: number; right: number; bottom: number };
      const a = frameToCanvasPoint({ x: rect.left, y: rect.top }, l, s.frameSize);
      const b = frameToCanvasPoint({ x: rect.right, y: rect.bottom }, l, s.frameSize);
      ctx.strokeRect(a.x, a.y, b.x - a.x, b.y - a.y);
    }
  }
  const preview = s.autoMeasurementEdgePreview;
  if (preview && preview.toolId === s.selectedAutoMeasurementToolId) {
    ctx.lineWidth = 2;
    if (preview.usesPairPreview) {
      squares(ctx, preview.edgePointsA ?? [], "#51d9e8", l, s.frameSize);
      squares(ctx, preview.edgePointsB ?? [], "#f3df62", l, s.frameSize);
      if (preview.firstEdge) {
        ctx.strokeStyle = "#51d9e8";
        segment(ctx, preview.firstEdge, l, s.frameSize);
      }
      if (preview.secondEdge) {
        ctx.strokeStyle = "#f3df62";
        segment(ctx, preview.secondEdge, l, s.frameSize);
      }
    } else {
      squares(ctx, preview.edgePoints ?? [], "#51d9e8", l, s.frameSize);
      if (preview.candidateLine) {
        ctx.strokeStyle = "#f3df62";
        segment(ctx, preview.candidateLine, l, s.frameSize);
      }
    }
  }
  ctx.restore();
}

export function alignedRoiRect(roi: NamedRoi, results: ReferenceRoiInspectionResult[] | null): Roi {
  const result = results?.find((r) => r.roiId === roi.id);
  if (result && !result.outOfBounds && result.alignedX >= 0 && result.alignedY >= 0) {
    return { x: result.alignedX, y: result.alignedY, width: roi.rect.width, height: roi.rect.height };
  }
  return roi.rect;
}

function decisionColour(decision: string | null | undefined): string {
  if (decision === "ok") return "#56d7aa";
  if (decision === "ng" || decision === "failed") return "#ff675e";
  return "#6784a5";
}

function paintRois(ctx: Ctx, s: StageScene, l: Rect) {
  ctx.save();
  ctx.font = "600 10px system-ui";
  ctx.textAlign = "left";
  const dragging = s.dragRect !== null;
  for (const roi of s.rois ?? []) {
    if (!dragging && roi.id === s.selectedRoiId) continue;
    const decision = s.roiResults?.find((r) => r.roiId === roi.id)?.decision ?? null;
    const r = frameToCanvasRect(alignedRoiRect(roi, s.roiResults), l, s.frameSize);
    const colour = decisionColour(decision);
    ctx.fillStyle = "rgba(103, 154, 255, 0.045)";
    ctx.fillRect(r.x, r.y, r.width, r.height);
    ctx.lineWidth = 1;
    ctx.setLineDash([4, 3]);
    ctx.strokeStyle = colour;
    ctx.strokeRect(r.x + 0.5, r.y + 0.5, Math.max(0, r.width - 1), Math.max(0, r.height - 1));
    ctx.setLineDash([]);
    ctx.fillStyle = colour;
    ctx.fillText(roi.name, r.x + 5, r.y + 14);
  }
  ctx.restore();
}

function paintHighlight(ctx: Ctx, s: StageScene, l: Rect) {
  const selected = s.rois?.find((r) => r.id === s.selectedRoiId) ?? null;
  const frameRect = s.dragRect ?? (selected ? alignedRoiRect(selected, s.roiResults) : null);
  if (!frameRect) return;
  const decision = (selected && s.roiResults?.find((r) => r.roiId === selected.id)?.decision) || s.resultStatus;
  const colour =
    s.interactionMode === "rectangle"
      ? "#d47cff"
      : decision === "ng" || decision === "failed"
        ? "#ff675e"
        : decision === "ok"
          ? "#56d7aa"
          : "#5ee5d0";
  const r = frameToCanvasRect(frameRect, l, s.frameSize);
  ctx.save();
  ctx.fillStyle = decision === "ng" || decision === "failed" ? "rgba(255, 103, 94, 0.1)" : "rgba(94, 229, 208, 0.08)";
  ctx.fillRect(r.x, r.y, r.width, r.height);
  ctx.lineWidth = 2;
  ctx.strokeStyle = colour;
  ctx.setLineDash(s.dragRect ? [6, 4] : []);
  ctx.strokeRect(r.x + 1, r.y + 1, Math.max(0, r.width - 2), Math.max(0, r.height - 2));
  ctx.setLineDash([]);
  ctx.fillStyle = colour;
  for (const [cx, cy] of [
    [r.x, r.y],
    [r.x + r.width, r.y],
    [r.x, r.y + r.height],
    [r.x + r.width, r.y + r.height],
  ]) {
    ctx.fillRect(cx - 3, cy - 3, 6, 6);
  }
  const name = s.interactionMode === "rectangle" ? s.texts.rectangle : s.dragRect ? s.texts.newRoi : selected?.name || s.texts.roi;
  const text = `${name}  ${frameRect.width} × ${frameRect.height} px`;
  ctx.font = "600 11px system-ui";
  ctx.textAlign = "left";
  const boxWidth = ctx.measureText(text).width + 18;
  const boxX = r.x;
  const boxY = Math.max(l.y + 6, r.y - 26);
  ctx.fillStyle = "rgba(7, 13, 17, 0.88)";
  ctx.fillRect(boxX, boxY, boxWidth, 22);
  ctx.fillStyle = colour;
  ctx.fillText(text, boxX + 9, boxY + 15);
  ctx.restore();
}

// Answers false when the canvas has no drawing context, so that no frame is reported as shown.
export function paintStage(canvas: HTMLCanvasElement, s: StageScene): boolean {
  const ratio = s.devicePixelRatio > 0 ? s.devicePixelRatio : 1;
  canvas.width = Math.max(1, Math.round(s.viewport.width * ratio));
  canvas.height = Math.max(1, Math.round(s.viewport.height * ratio));
  const ctx = canvas.getContext("2d");
  if (!ctx) return false;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.fillStyle = "#05090c";
  ctx.fillRect(0, 0, s.viewport.width, s.viewport.height);
  const l = fitFrameRect(s.viewport, s.frameSize);
  if (s.image) {
    ctx.drawImage(s.image, l.x, l.y, l.width, l.height);
  } else {
    ctx.fillStyle = "#111a20";
    ctx.fillRect(l.x, l.y, l.width, l.height);
    ctx.fillStyle = "#7d919d";
    ctx.font = "500 13px system-ui";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText(s.texts.waiting, l.x + l.width / 2, l.y + l.height / 2);
    ctx.textBaseline = "alphabetic";
  }
  if (l.width <= 0 || l.height <= 0) return true;
  paintManual(ctx, s, l);
  paintAuto(ctx, s, l);
  paintRois(ctx, s, l);
  paintHighlight(ctx, s, l);
  return true;
}
