import { describe, expect, it } from "vitest";
import { readCoreText } from "./coreText";
import { deferred, showMessage } from "./messages";

describe("a core text in Simplified Chinese", () => {
  it.each([
    ["a catalogue text", "Edge pair is stable.", "边缘对稳定。"],
    ["a sentence written from a key with counts", "1 of 2 ROI results exceed the difference threshold.", "2 个 ROI 结果中有 1 个超出差异阈值。"],
    // A line is translated whole or not at all, however many of its parts the catalogue knows.
    ["findings joined by the separator, no key as a whole", "2 enabled tools · 2 measured · 1 OK · 0 NG · 0 warning · 0 error.", "2 enabled tools · 2 measured · 1 OK · 0 NG · 0 warning · 0 error."],
    ["catalogue texts joined by the separator", "OK · Edge pair is stable.", "OK · Edge pair is stable."],
    ["a key whose value holds the separator", "Unified Job Report exported · /tmp/a · b", "统一作业报告已导出 · /tmp/a · b"],
    ["a count that is no whole number", "Candidate points found: 2.5.", "Candidate points found: 2.5."],
    ["a text the catalogue does not hold", "Edge 3 of 4 is weak.", "Edge 3 of 4 is weak."],
    ["a path with separators", "/tmp/a · b/run-1", "/tmp/a · b/run-1"],
    // A Batch refused on another frame source names the Batch's own, a known name translated.
    ["a Batch's frame source by its name", "This Batch runs on 'Synthetic camera'. Connect it again before the next run, or end the Batch.", "此批次在“合成相机”上运行。下次运行前请重新连接它，或结束批次。"],
    ["a Batch's frame source the camera names", "This Batch runs on 'Bench camera'. Connect it again before the next run, or end the Batch.", "此批次在“Bench camera”上运行。下次运行前请重新连接它，或结束批次。"],
    ["an opener's failure", "Unable to open output folder '/p/Run 1': no application is set up to open folders (xdg-open exit 3)", "无法打开输出文件夹“/p/Run 1”：未设置用于打开文件夹的应用程序（xdg-open 退出码 3）"],
    ["an opener's unknown exit", "Could not open the user manual: the opener failed (xdg-open exit 9)", "无法打开用户手册：打开程序失败（xdg-open 退出码 9）"],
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
