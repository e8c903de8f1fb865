// The words of a button's label, the pieces between which its line may break. Chinese has no
// spaces between its words, so the style sheet keeps a run of Chinese signs whole (word-break
// keep-all) and the label marks where one word ends and the next begins; the words come from the
// platform's word segmentation. A Latin label breaks at its spaces as before, so only a boundary
// between two Chinese words is marked: none inside "3×", none before a closing "…" or "、".
import { chineseSign } from "../i18n/chineseSigns";

let segmenter: Intl.Segmenter | null | undefined;

function words(): Intl.Segmenter | null {
  if (segmenter === undefined) segmenter = typeof Intl.Segmenter === "function" ? new Intl.Segmenter("zh", { granularity: "word" }) : null;
  return segmenter;
}

export function labelWords(text: string): string[] {
  const segments = words();
  if (!segments || !chineseSign.test(text)) return [text];
  const pieces: string[] = [];
  let previousChinese = false;
  for (const { segment, isWordLike } of segments.segment(text)) {
    const chineseWord = Boolean(isWordLike) && chineseSign.test(segment);
    if (chineseWord && previousChinese) pieces.push(segment);
    else if (pieces.length === 0) pieces.push(segment);
    else pieces[pieces.length - 1] += segment;
    previousChinese = chineseWord;
  }
  return pieces;
}
