import { describe, expect, it } from "vitest";
import { canvasToFramePoint, dragToFrameRect, fitFrameRect, frameToCanvasPoint, frameToCanvasRect, pointInRect } from "./geometry";

const frame = { width: 1280, height: 720 };

describe("letterbox fit", () => {
  it.each([
    ["wide viewport: bars left and right", { width: 1600, height: 720 }, frame, { x: 160, y: 0, width: 1280, height: 720 }],
    ["tall viewport: bars top and bottom", { width: 640, height: 640 }, frame, { x: 0, y: 140, width: 640, height: 360 }],
    ["exact fit", { width: 640, height: 360 }, frame, { x: 0, y: 0, width: 640, height: 360 }],
    ["empty viewport", { width: 0, height: 500 }, frame, { x: 0, y: 0, width: 0, height: 0 }],
    ["empty frame", { width: 500, height: 500 }, { width: 0, height: 720 }, { x: 0, y: 0, width: 0, height: 0 }],
  ])("%s", (_name, viewport, size, expected) => {
    expect(fitFrameRect(viewport, size)).toEqual(expected);
  });
});

describe("frame ↔ canvas transforms", () => {
  const letterbox = { x: 100, y: 50, width: 640, height: 360 };
  it("maps frame points and rectangles into the letterbox", () => {
    expect(frameToCanvasPoint({ x: 640, y: 360 }, letterbox, frame)).toEqual({ x: 420, y: 230 });
    expect(frameToCanvasRect({ x: 0, y: 0, width: 1280, height: 720 }, letterbox, frame)).toEqual(letterbox);
  });

  it.each([
    ["the letterbox corner is pixel 0, 0", { x: 100, y: 50 }, { x: 0, y: 0 }],
    ["the far edge is limited to the last pixel", { x: 740, y: 410 }, { x: 1279, y: 719 }],
    ["outside points are clamped first", { x: -50, y: 1000 }, { x: 0, y: 719 }],
    ["rounding is down", { x: 100.9, y: 50.9 }, { x: 1, y: 1 }],
  ])("%s", (_name, point, expected) => {
    expect(canvasToFramePoint(point, letterbox, frame)).toEqual(expected);
  });
});

describe("drag rectangle", () => {
  const letterbox = { x: 0, y: 0, width: 640, height: 360 }; // two frame pixels per canvas pixel
  it.each([
    ["corners in any order, floor and ceil", { x: 20.25, y: 10.25 }, { x: 10.25, y: 5.25 }, { x: 20, y: 10, width: 21, height: 11 }],
    ["a 1 × 1 click inside a pixel", { x: 10.2, y: 10.2 }, { x: 10.2, y: 10.2 }, { x: 20, y: 20, width: 1, height: 1 }],
    ["a click on a pixel boundary has no size", { x: 10, y: 10.2 }, { x: 10, y: 10.2 }, { x: 20, y: 20, width: 0, height: 1 }],
    ["a drag leaving the letterbox is clamped to the frame", { x: 600, y: 300 }, { x: 900, y: 900 }, { x: 1200, y: 600, width: 80, height: 120 }],
    ["a drag across the whole stage is the whole frame", { x: -10, y: -10 }, { x: 700, y: 400 }, { x: 0, y: 0, width: 1280, height: 720 }],
    ["a 7-pixel-wide drag stays below the ROI minimum", { x: 100, y: 100 }, { x: 103.5, y: 120 }, { x: 200, y: 200, width: 7, height: 40 }],
  ])("%s", (_name, start, end, expected) => {
    expect(dragToFrameRect(start, end, letterbox, frame)).toEqual(expected);
  });
});

describe("point in rectangle", () => {
  it.each([
    [{ x: 10, y: 10 }, true],
    [{ x: 30, y: 30 }, true],
    [{ x: 30.01, y: 30 }, false],
    [{ x: 9, y: 20 }, false],
  ])("%j inside a 10,10 20 × 20 rectangle: %s", (point, inside) => {
    expect(pointInRect(point, { x: 10, y: 10, width: 20, height: 20 })).toBe(inside);
  });
});
