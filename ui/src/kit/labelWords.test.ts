import { describe, expect, it } from "vitest";
import { labelWords } from "./labelWords";

// The pieces a label may break between, as the platform's word segmentation finds Chinese words:
// the breaks that the journeys saw inside words ("打开当前输/出", "全部清/除", "打开文件/夹") are
// never offered.
describe("labelWords", () => {
  it.each([
    ["a Chinese label breaks between its words", "打开当前输出", ["打开", "当前", "输出"]],
    ["a two-word label breaks between the two only", "全部清除", ["全部", "清除"]],
    ["a sign the segmentation leaves alone joins the word before it", "打开文件夹", ["打开", "文件夹"]],
    ["signs left alone side by side are one word", "删除所选", ["删除", "所选"]],
    ["a sign left alone at the start joins the word after it", "加载配方…", ["加载", "配方…"]],
    ["a closing ellipsis stays with its word", "正在运行…", ["正在", "运行…"]],
    ["figures and signs after a blank stay whole", "重复性 3×", ["重复性 3×"]],
    ["a Latin word inside a Chinese label breaks only at its blanks", "应用搜索 ROI 坐标", ["应用", "搜索 ROI 坐标"]],
    ["a leading sign stays with the first word", "+ 圆直径", ["+ 圆直径"]],
    ["an English label is one piece: it breaks at its blanks", "Delete selected", ["Delete selected"]],
    ["an English label with figures is one piece", "Repeatability 3×", ["Repeatability 3×"]],
  ])("%s", (_rule, text, pieces) => {
    expect(labelWords(text)).toEqual(pieces);
    expect(labelWords(text).join("")).toBe(text);
  });
});
