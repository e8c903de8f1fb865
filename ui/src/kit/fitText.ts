import { chineseSignRange } from "../i18n/chineseSigns";

// Texts that must be read whole in a box the layout fixes. Only a text of a fixed size (a board's
// 42px verdict) is ever drawn smaller, through the style sheet's "--fit-scale", and only where its
// line is wider than its box. A scaled text already stands at the least size its text-size
// setting allows (its nominal size raised to the minimum), so it gives way through its layout
// instead: a grid of counters takes fewer columns ("--fit-columns"), a title ends in an ellipsis
// with its whole text in its tooltip.
// Each fitting is done again whenever its box or its text changes, and also when the text size,
// the language or the fonts change: those change a text's width without touching its box or its
// nodes, which is all the element's own observers see.

// The scale at which a text as wide as `natural` (at scale 1) is drawn in `room`: 1 where it
// fits, else the largest at which it fits `room` less `clearance`; a thousandth is kept in hand
// so that rounding of the glyph positions cannot tip it over.
export function fittedScale(natural: number, room: number, clearance = 0): number {
  if (!(natural > 0) || !(room > 0) || natural <= room) return 1;
  const shrunk = Math.floor((Math.max(1, room - clearance) / natural) * 1000 - 1) / 1000;
  return Math.max(0, Math.min(1, shrunk));
}

// The most columns, up to `most`, of a grid `width` wide with `gap` between them, in which a cell
// (less its own `inset`: padding and border) still holds the widest run that may not break; one
// column where none does. A grid not laid out (width 0) keeps all its columns.
export function fittedColumns(most: number, width: number, gap: number, inset: number, widest: number): number {
  if (!(width > 0)) return most;
  for (let columns = most; columns > 1; columns -= 1) {
    if ((width - gap * (columns - 1)) / columns - inset >= widest) return columns;
  }
  return 1;
}


// The widths of the runs of a text that may not break, as its own style has it: the whole text of
// a text kept on one line; none of one that may break inside a word; else each word (a run of
// letters and figures, a run of Chinese signs where they are kept whole, or else one sign).
function unbreakableWidths(el: HTMLElement): number[] {
  const style = getComputedStyle(el);
  const range = document.createRange();
  const width = () => [...range.getClientRects()].reduce((sum, r) => sum + r.width, 0);
  if (style.whiteSpace === "nowrap" || style.whiteSpace === "pre") {
    range.selectNodeContents(el);
    return [width()];
  }
  if (style.overflowWrap === "anywhere" || style.overflowWrap === "break-word" || style.wordBreak === "break-all") return [];
  const word = new RegExp(style.wordBreak === "keep-all" ? "\\S+" : `[^\\s${chineseSignRange}]+`, "g");
  const widths: number[] = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const run of (node.textContent ?? "").matchAll(word)) {
      range.setStart(node, run.index);
      range.setEnd(node, run.index + run[0].length);
      widths.push(width());
    }
  }
  return widths;
}

const px = (value: string) => parseFloat(value) || 0;

function fitLine(el: HTMLElement) {
  // Measured at its full size, so that a text that fits again is drawn at its full size again.
  el.style.removeProperty("--fit-scale");
  const style = getComputedStyle(el);
  const room = el.clientWidth - px(style.paddingLeft) - px(style.paddingRight);
  const range = document.createRange();
  range.selectNodeContents(el);
  const scale = fittedScale(range.getBoundingClientRect().width, room, px(style.getPropertyValue("--fit-clearance")));
  if (scale < 1) el.style.setProperty("--fit-scale", String(scale));
}

function fitGrid(grid: HTMLElement) {
  grid.style.removeProperty("--fit-columns");
  const cells = [...grid.children].filter((c): c is HTMLElement => c instanceof HTMLElement);
  // A grid not laid out (in a folded card) is fitted when it is shown, which resizes it.
  if (cells.length === 0 || grid.clientWidth === 0) return;
  const style = getComputedStyle(grid);
  const most = style.gridTemplateColumns.split(" ").filter(Boolean).length;
  const cell = getComputedStyle(cells[0]);
  const inset = px(cell.paddingLeft) + px(cell.paddingRight) + px(cell.borderLeftWidth) + px(cell.borderRightWidth);
  const widest = Math.max(0, ...cells.flatMap((c) => [...c.children].flatMap((text) => (text instanceof HTMLElement ? unbreakableWidths(text) : []))));
  const width = grid.clientWidth - px(style.paddingLeft) - px(style.paddingRight);
  const columns = fittedColumns(most, width, px(style.columnGap), inset, widest);
  if (columns < most) grid.style.setProperty("--fit-columns", String(columns));
}

// The fittings on the page, done again together when the whole page's text changes its width.
const mounted = new Set<() => void>();
let watchingPage = false;

function refitAll() {
  for (const refit of mounted) refit();
}

function watchPage() {
  if (watchingPage) return;
  watchingPage = true;
  new MutationObserver(refitAll).observe(document.documentElement, { attributes: true, attributeFilter: ["data-ui-text-size", "lang"] });
  document.fonts?.addEventListener("loadingdone", refitAll);
  void document.fonts?.ready.then(refitAll);
}

function fitter(fit: (el: HTMLElement) => void) {
  return (el: HTMLElement | null) => {
    if (!el || typeof ResizeObserver === "undefined") return;
    const refit = () => fit(el);
    // A changed scale or column count changes the box, which calls back once more and then finds it fitted.
    const resized = new ResizeObserver(refit);
    const rewritten = new MutationObserver(refit);
    resized.observe(el);
    rewritten.observe(el, { characterData: true, childList: true, subtree: true });
    watchPage();
    mounted.add(refit);
    refit();
    return () => {
      mounted.delete(refit);
      resized.disconnect();
      rewritten.disconnect();
    };
  };
}

// A text of a fixed size kept on one line: the line fits its box.
export const fitFixedLine = fitter(fitLine);
// A grid of counters: as many of the style sheet's columns as keep every label's words and every
// one-line figure whole in its cell.
export const fitColumns = fitter(fitGrid);
