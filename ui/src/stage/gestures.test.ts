import { describe, expect, it } from "vitest";
import type { NamedRoi } from "../gateway/records";
import { dragOutcome, roiUnderPoint } from "./gestures";

const rect = (width: number, height: number) => ({ x: 10, y: 10, width, height });

describe("finished drags", () => {
  it.each([
    ["rectangle mode reports a 1 × 1 click", "rectangle", "rectangle", rect(1, 1), null, { kind: "measurement-rect", rect: rect(1, 1) }],
    ["rectangle mode drops a zero-width click", "rectangle", "rectangle", rect(0, 1), null, { kind: "none" }],
    ["roi-add: 7 × 40 started on an ROI selects it", "roi-add", "roi-add", rect(7, 40), "roi-1", { kind: "select-roi", roiId: "roi-1" }],
    ["roi-add: 7 × 40 on empty space does nothing", "roi-add", "roi-add", rect(7, 40), null, { kind: "none" }],
    ["roi: 8 × 8 is the smallest new ROI", "roi", "roi", rect(8, 8), null, { kind: "create-roi", rect: rect(8, 8) }],
    ["roi-add: a drag across an ROI creates one", "roi-add", "roi-add", rect(50, 30), "roi-1", { kind: "create-roi", rect: rect(50, 30) }],
    ["a mode change during the drag drops it", "roi", "roi-add", rect(50, 30), null, { kind: "none" }],
    ["point mode makes no rectangle", "point", "point", rect(50, 30), null, { kind: "none" }],
  ] as const)("%s", (_name, began, now, r, hit, expected) => {
    expect(dragOutcome(began, now, r, hit)).toEqual(expected);
  });
});

describe("ROI under a point", () => {
  const rois: NamedRoi[] = [
    { id: "a", name: "A", rect: { x: 0, y: 0, width: 100, height: 100 }, isAlignmentRoi: false },
    { id: "b", name: "B", rect: { x: 50, y: 50, width: 100, height: 100 }, isAlignmentRoi: false },
  ];
  it.each([
    [{ x: 75, y: 75 }, "b"],
    [{ x: 10, y: 10 }, "a"],
    [{ x: 100, y: 100 }, "b"],
    [{ x: 150, y: 150 }, "b"],
    [{ x: 151, y: 10 }, null],
  ])("%j hits %s", (point, id) => {
    expect(roiUnderPoint(rois, point)).toBe(id);
  });
});
