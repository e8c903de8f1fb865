import { describe, expect, it } from "vitest";
import { showMessage } from "../i18n/messages";
import { translateAutoMeasurementMessage } from "./translateAutoMeasurementMessage";

describe("core messages of automatic measurement in Simplified Chinese", () => {
  it.each([
    ["Candidate points found: 17.", "找到 17 个候选点。"],
    ["Pair found. Left: 20 pts | Right: 19 pts.", "已找到边缘对。左：20 点 | 右：19 点。"],
    ["Pair found. Top: 40 pts | Bottom: 8 pts. Confirm bottom edge.", "已找到边缘对。上：40 点 | 下：8 点。请确认下边缘。"],
    ["Not enough points on one edge. Left: 2 pts | Right: 30 pts.", "一条边缘上的点不足。左：2 点 | 右：30 点。"],
    ["Only one edge found. Left: 0 pts | Right: 12 pts.", "仅找到一条边缘。左：0 点 | 右：12 点。"],
    ["Strong deterministic edges.", "边缘清晰且确定。"],
    ["Candidate points found: 2.5.", "Candidate points found: 2.5."],
    ["Pair found. Right: 20 pts | Left: 19 pts.", "Pair found. Right: 20 pts | Left: 19 pts."],
    ["Edge 3 of 4 is weak.", "Edge 3 of 4 is weak."],
  ])("%s reads %s", (message, chinese) => {
    expect(showMessage("zh-CN", translateAutoMeasurementMessage(message))).toBe(chinese);
  });

  it("read in English exactly as the core wrote them", () => {
    const message = "Pair found. Top: 40 pts | Bottom: 8 pts. Confirm bottom edge.";
    expect(showMessage("en", translateAutoMeasurementMessage(message))).toBe(message);
  });
});
