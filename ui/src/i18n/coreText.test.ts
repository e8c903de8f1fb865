import { describe, expect, it } from "vitest";
import { readCoreText } from "./coreText";
import { deferred, showMessage } from "./messages";

describe("a core text in Simplified Chinese", () => {
  it.each([
    ["a catalogue text", "Edge pair is stable.", "边缘对稳定。"],
    ["a sentence written from a key with counts", "1 of 2 ROI results exceed the difference threshold.", "2 个 ROI 结果中有 1 个超出差异阈值。"],
    ["findings joined by the separator, the known ones translated", "2 enabled tools · 2 measured · OK", "2 个已启用工具 · 2 measured · 合格"],
    ["a count that is no whole number", "Candidate points found: 2.5.", "Candidate points found: 2.5."],
    ["a text the catalogue does not hold", "Edge 3 of 4 is weak.", "Edge 3 of 4 is weak."],
    ["a path with separators", "/tmp/a · b/run-1", "/tmp/a · b/run-1"],
  ])("%s: %s", (_, english, chinese) => {
    expect(showMessage("zh-CN", english)).toBe(chinese);
    expect(showMessage("en", english)).toBe(english);
  });

  it("is translated inside a composed line when kept as a message of its own", () => {
    const line = deferred("Quality {quality} · {score}% · {message}", { quality: deferred("GOOD", {}), score: "100", message: deferred("Edge pair is stable.", {}) });
    expect(showMessage("zh-CN", line)).toBe("质量 良好 · 100% · 边缘对稳定。");
  });

  it("keeps the text itself when nothing in it is known", () => {
    expect(readCoreText("Bench camera")).toBe("Bench camera");
  });
});
