import { describe, expect, it } from "vitest";
import { fittedScale } from "./fitText";

describe("fittedScale", () => {
  it.each([
    // natural, room, floor, clearance, scale
    ["a text that fits keeps its size", 200, 212, 0, 6, 1],
    ["a text that fits only inside the clearance still keeps its size", 209, 212, 0, 6, 1],
    ["a wider text is drawn just small enough for the room", 278, 212, 0, 0, 0.761],
    ["a wider text drawn smaller leaves the clearance free", 278, 212, 0, 6, 0.74],
    ["a message word is not drawn below its floor", 400, 100, 0.6, 0, 0.6],
    ["a box with no room yet leaves the size alone", 278, 0, 0, 0, 1],
  ])("%s", (_rule, natural, room, floor, clearance, scale) => {
    expect(fittedScale(natural, room, floor, clearance)).toBe(scale);
  });
});
