import { describe, expect, it } from "vitest";
import type { NamedRoi } from "../gateway/records";
import { rectFormValid } from "../kit/rectForm";
import { limitAlignmentField } from "./inspectionSettings";
import { alignmentRoiOnToggle, defaultRoiForFrame, newRoi, selectionAfterDelete } from "./roiRules";
import { defaultAlignment } from "../kit/defaults";

const roi = (id: string): NamedRoi => ({ id, name: id, rect: { x: 0, y: 0, width: 10, height: 10 }, isAlignmentRoi: false });

describe("a new inspection ROI", () => {
  it.each([
    [[], "roi-1", "Inspection ROI 1"],
    [["roi-1", "roi-3"], "roi-2", "Inspection ROI 2"],
    [["roi-2", "roi-1"], "roi-3", "Inspection ROI 3"],
    [["roi-7"], "roi-1", "Inspection ROI 1"],
  ])("beside %j takes %s named %s", (ids, id, name) => {
    const made = newRoi(ids.map(roi), { x: 1, y: 2, width: 30, height: 40 });
    expect(made).toEqual({ id, name, rect: { x: 1, y: 2, width: 30, height: 40 }, isAlignmentRoi: false });
  });
});

describe("the default ROI of Reset selected", () => {
  it.each([
    ["the synthetic frame", { width: 1280, height: 720 }, true, { x: 740, y: 285, width: 180, height: 140 }],
    ["a synthetic frame the box does not fit", { width: 640, height: 480 }, true, { x: 230, y: 173, width: 179, height: 134 }],
    ["a camera frame of the synthetic size", { width: 1280, height: 720 }, false, { x: 461, y: 259, width: 358, height: 201 }],
    ["a frame too small for 28 %", { width: 20, height: 12 }, false, { x: 6, y: 2, width: 8, height: 8 }],
    ["a frame smaller than 8 pixels", { width: 6, height: 5 }, false, { x: 0, y: 0, width: 6, height: 5 }],
  ])("on %s", (_, frame, synthetic, expected) => {
    expect(defaultRoiForFrame(frame, synthetic)).toEqual(expected);
  });
});

describe("the selection after a delete", () => {
  it.each([
    ["the second of three", ["roi-1", "roi-3"], 1, "roi-3"],
    ["the last of three", ["roi-1", "roi-2"], 2, "roi-2"],
    ["the only one", [], 0, null],
  ])("of %s", (_, remaining, index, expected) => {
    expect(selectionAfterDelete(remaining.map(roi), index)).toBe(expected);
  });
});

describe("the alignment ROI when alignment is switched", () => {
  const rois = ["roi-1", "roi-2", "roi-3"].map(roi);
  it.each([
    ["keeps the current one while it exists", "roi-3", "roi-2", "roi-3"],
    ["takes the selected one when the current one is gone", "roi-9", "roi-2", "roi-2"],
    ["takes the first without a selection", null, null, "roi-1"],
  ])("%s", (_, current, selected, expected) => {
    expect(alignmentRoiOnToggle(rois, { ...defaultAlignment, alignmentRoiId: current }, selected)).toBe(expected);
  });
  it("finds none without ROIs", () => {
    expect(alignmentRoiOnToggle([], defaultAlignment, null)).toBeNull();
  });
});

describe("typed alignment numbers are limited before they are stored", () => {
  it.each([
    ["maximumSearchRangePixels", 5, 10],
    ["maximumSearchRangePixels", 1500, 1000],
    ["maximumSearchRangePixels", 150.6, 151],
    ["maximumSearchRangePixels", Number.NaN, 10],
    ["localSearchRangePixels", 2.4, 2],
    ["localSearchRangePixels", -3, 0],
    ["minimumScore", 1.5, 1],
    ["minimumScore", 0.456, 0.456],
    ["minimumLocalMatchScore", Number.POSITIVE_INFINITY, 0],
  ] as const)("%s typed as %s stores %s", (key, typed, stored) => {
    expect(limitAlignmentField(key, typed)).toEqual({ [key]: stored });
  });
});

describe("a typed rectangle", () => {
  const frame = { width: 640, height: 480 };
  it.each([
    [{ x: 0, y: 0, width: 640, height: 480 }, true],
    [{ x: 540, y: 0, width: 101, height: 10 }, false],
    [{ x: 10, y: 10, width: 0, height: 10 }, false],
    [{ x: -1, y: 0, width: 10, height: 10 }, false],
    [{ x: 1.5, y: 0, width: 10, height: 10 }, false],
    [{ x: 0, y: 470, width: 10, height: 10 }, true],
  ])("%j is valid: %s", (rect, valid) => {
    expect(rectFormValid(rect, frame)).toBe(valid);
  });
  it("is never valid before the frame size is known", () => {
    expect(rectFormValid({ x: 0, y: 0, width: 10, height: 10 }, null)).toBe(false);
  });
});
