// The words of a button's label, the pieces between which its line may break. Chinese has no
// spaces between its words, so the style sheet keeps a run of Chinese signs whole (word-break
// keep-all) and the label marks where one word ends and the next begins; the words come from the
// platform's word segmentation. A Latin label breaks at its spaces as before, so only a boundary
// between two Chinese words is marked: none inside "3×", none before a closing "…" or "、".
// The segmentation's dictionary leaves some words in pieces of one sign ("文件" "夹", "加" "载"):
// signs standing alone join their neighbours, since a line that ends or starts with one reads as
// a word cut in two.
import { chineseSign } from "../i18n/chineseSigns";

let segmenter: Intl.Segmenter | null | undefined;

function segmentation(): Intl.Segmenter | null {
  if (segmenter === undefined) segmenter = typeof Intl.Segmenter === "function" ? new Intl.Segmenter("zh", { granularity: "word" }) : null;
  return segmenter;
}

const signCount = (text: string) => [...text].length;

// A run of adjacent Chinese words as the words a line may break between: adjacent one-sign words
// are one word, and a sign still alone joins the word before it, else the one after it.
function joinedWords(run: readonly string[]): string[] {
  const groups: string[] = [];
  let lastSingle = false;
  for (const word of run) {
    const single = signCount(word) === 1;
    if (single && lastSingle) groups[groups.length - 1] += word;
    else groups.push(word);
    lastSingle = single;
  }
  const words: string[] = [];
  let carried = "";
  for (const [i, group] of groups.entries()) {
    const alone = signCount(group) === 1;
    if (alone && words.length > 0) words[words.length - 1] += carried + group;
    else if (alone && i + 1 < groups.length) carried += group;
    else words.push(carried + group);
    if (!alone || words.length > 0) carried = "";
  }
  return words;
}

export function labelWords(text: string): string[] {
  const segments = segmentation();
  if (!segments || !chineseSign.test(text)) return [text];
  const pieces: string[] = [""];
  let run: string[] = [];
  const endRun = () => {
    joinedWords(run).forEach((word, i) => {
      if (i === 0) pieces[pieces.length - 1] += word;
      else pieces.push(word);
    });
    run = [];
  };
  for (const { segment, isWordLike } of segments.segment(text)) {
    if (isWordLike && chineseSign.test(segment)) run.push(segment);
    else {
      endRun();
      pieces[pieces.length - 1] += segment;
    }
  }
  endRun();
  return pieces;
}
