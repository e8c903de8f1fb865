import { describe, expect, it } from "vitest";
import styles from "../styles.css?raw";
import { fontSizeAt } from "../testing/styleSheet";

// The run card's own lines are scaled texts like their neighbours on the card: the same size as
// the neighbour at every setting, so smaller at Small than at Standard and larger at Large. A line
// without a size of its own would stand at the body's 16px whatever the setting.
describe("the run card's lines", () => {
  it.each([
    ["the status word", ".workflow-result-status", ".batch-card strong", [9, 11, 13.75]],
    ["the recipe · mode · REV line", ".workflow-result-recipe", ".workflow-section .hint", [8, 11, 13.75]],
    ["the summary", ".workflow-result-summary", ".workflow-section .hint", [8, 11, 13.75]],
  ])("%s", (_line, selector, neighbour, sizes) => {
    const at = (s: string) => (["small", "standard", "large"] as const).map((size) => fontSizeAt(styles, s, size));
    expect(at(selector)).toEqual(sizes);
    expect(at(selector)).toEqual(at(neighbour));
  });
});
