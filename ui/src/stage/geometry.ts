// Frame-pixel ↔ canvas geometry of the stage: the letterbox fit, point and rectangle transforms,
// and the drag-to-rectangle rounding. Results never leave the frame.
import type { ImagePoint, Roi, Size } from "../gateway/records";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}
export interface CanvasPoint {
  x: number;
  y: number;
}

export const emptyRect: Rect = { x: 0, y: 0, width: 0, height: 0 };

export function fitFrameRect(viewport: Size, frame: Size): Rect {
  if (viewport.width <= 0 || viewport.height <= 0 || frame.width <= 0 || frame.height <= 0) return emptyRect;
  const scale = Math.min(viewport.width / frame.width, viewport.height / frame.height);
  const width = frame.width * scale;
  const height = frame.height * scale;
  return { x: (viewport.width - width) / 2, y: (viewport.height - height) / 2, width, height };
}

export function frameToCanvasPoint(p: ImagePoint, letterbox: Rect, frame: Size): CanvasPoint {
  return {
    x: letterbox.x + (p.x / frame.width) * letterbox.width,
    y: letterbox.y + (p.y / frame.height) * letterbox.height,
  };
}

export function frameToCanvasRect(r: Roi, letterbox: Rect, frame: Size): Rect {
  const corner = frameToCanvasPoint(r, letterbox, frame);
  return {
    x: corner.x,
    y: corner.y,
    width: (r.width * letterbox.width) / frame.width,
    height: (r.height * letterbox.height) / frame.height,
  };
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

function clampIntoLetterbox(p: CanvasPoint, l: Rect): CanvasPoint {
  return { x: clamp(p.x, l.x, l.x + l.width), y: clamp(p.y, l.y, l.y + l.height) };
}

export function canvasToFramePoint(p: CanvasPoint, letterbox: Rect, frame: Size): ImagePoint {
  const c = clampIntoLetterbox(p, letterbox);
  return {
    x: clamp(Math.floor(((c.x - letterbox.x) / letterbox.width) * frame.width), 0, frame.width - 1),
    y: clamp(Math.floor(((c.y - letterbox.y) / letterbox.height) * frame.height), 0, frame.height - 1),
  };
}

export function dragToFrameRect(start: CanvasPoint, end: CanvasPoint, letterbox: Rect, frame: Size): Roi {
  const a = clampIntoLetterbox(start, letterbox);
  const b = clampIntoLetterbox(end, letterbox);
  const minX = Math.min(a.x, b.x);
  const maxX = Math.max(a.x, b.x);
  const minY = Math.min(a.y, b.y);
  const maxY = Math.max(a.y, b.y);
  const left = Math.floor(((minX - letterbox.x) / letterbox.width) * frame.width);
  const top = Math.floor(((minY - letterbox.y) / letterbox.height) * frame.height);
  const right = Math.ceil(((maxX - letterbox.x) / letterbox.width) * frame.width);
  const bottom = Math.ceil(((maxY - letterbox.y) / letterbox.height) * frame.height);
  const x = clamp(left, 0, frame.width);
  const y = clamp(top, 0, frame.height);
  return {
    x,
    y,
    width: Math.max(0, Math.min(right, frame.width) - left),
    height: Math.max(0, Math.min(bottom, frame.height) - top),
  };
}

export function pointInRect(p: CanvasPoint | ImagePoint, r: Rect | Roi): boolean {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

export function sameSize(a: Size | null | undefined, b: Size | null | undefined): boolean {
  return !!a && !!b && a.width === b.width && a.height === b.height;
}
