// The typed rectangle of the coordinate forms (inspection ROI, Search ROI, measured rectangle):
// whole pixels inside the frame, at least one pixel wide and high.
import type { Roi, Size } from "../gateway/records";

export function rectFormValid(f: Roi, frame: Size | null): boolean {
  if (!frame) return false;
  if (![f.x, f.y, f.width, f.height].every(Number.isInteger)) return false;
  return f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0 && f.x + f.width <= frame.width && f.y + f.height <= frame.height;
}

// The starting rectangle of the Search ROI and measurement forms: a quarter of the frame at the origin.
export function quarterFrameRect(frame: Size): Roi {
  return { x: 0, y: 0, width: Math.max(1, Math.floor(frame.width / 4)), height: Math.max(1, Math.floor(frame.height / 4)) };
}
