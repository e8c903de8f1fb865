import { describe, expect, it } from "vitest";
import { fittedColumns, fittedScale } from "./fitText";

describe("fittedScale", () => {
  it.each([
    // natural, room, clearance, scale
    ["a text that fits keeps its size", 200, 212, 6, 1],
    ["a text that fits only inside the clearance still keeps its size", 209, 212, 6, 1],
    ["a wider text is drawn just small enough for the room", 278, 212, 0, 0.761],
    ["a wider text drawn smaller leaves the clearance free", 278, 212, 6, 0.74],
    ["a box with no room yet leaves the size alone", 278, 0, 0, 1],
  ])("%s", (_rule, natural, room, clearance, scale) => {
    expect(fittedScale(natural, room, clearance)).toBe(scale);
  });
});

// The Batch card's grid in the narrow inspector with large text: 186px wide, 6px apart, each cell
// losing 10px to its padding and border, so a third holds 48px and a half 80px.
describe("fittedColumns", () => {
  it.each([
    // most, grid width, widest run, columns
    ["every word fits a third: the three columns stay", 3, 186, 40, 3],
    ["a word exactly as wide as a third still fits it", 3, 186, 48, 3],
    ["one word wider than a third (自动不合格) takes the grid to two columns", 3, 186, 69, 2],
    ["a word wider than a half takes it to one", 3, 186, 120, 1],
    ["a word wider than the whole grid still has one column", 3, 186, 300, 1],
    ["a two-column grid whose words fit a half keeps both", 2, 186, 70, 2],
    ["a grid not laid out (a folded card) keeps its columns", 3, 0, 60, 3],
  ])("%s", (_rule, most, width, widest, columns) => {
    expect(fittedColumns(most, width, 6, 10, widest)).toBe(columns);
  });
});
