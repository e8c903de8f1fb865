// Texts that must be read whole in a box the layout fixes (a board's big verdict, a counter's
// label or figure): where the style sheet's size leaves a word wider than the box, the text alone
// is drawn smaller, just enough. The style sheet multiplies its size by "--fit-scale", which these
// ref callbacks set from the text's own width, again whenever the box or the text changes; a box
// that reaches into the gap beside it names with "--fit-clearance" the part of it a text drawn
// smaller leaves free, apart from its neighbour.

// The scale at which a text as wide as `natural` (at scale 1) is drawn in `room`: 1 where it
// fits, else the largest at which it fits `room` less `clearance`, and not below `floor`; a
// thousandth is kept in hand so that rounding of the glyph positions cannot tip it over.
export function fittedScale(natural: number, room: number, floor = 0, clearance = 0): number {
  if (!(natural > 0) || !(room > 0) || natural <= room) return 1;
  const shrunk = Math.floor((Math.max(1, room - clearance) / natural) * 1000 - 1) / 1000;
  return Math.max(floor, Math.min(1, shrunk));
}

// The widths of the runs that may not break: the whole text for a one-line text; else each word
// (a run of letters and figures, or one Chinese sign, which breaks anywhere).
function runWidths(el: HTMLElement, whole: boolean): number[] {
  const widths: number[] = [];
  const range = document.createRange();
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  if (whole) {
    range.selectNodeContents(el);
    return [range.getBoundingClientRect().width];
  }
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const word of (node.textContent ?? "").matchAll(/[^\s\u3000-\u9fff]+/g)) {
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      widths.push(range.getBoundingClientRect().width);
    }
  }
  return widths;
}

function fit(el: HTMLElement, whole: boolean, floor: number) {
  const style = getComputedStyle(el);
  const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const current = parseFloat(el.style.getPropertyValue("--fit-scale")) || 1;
  const natural = Math.max(0, ...runWidths(el, whole)) / current;
  const scale = fittedScale(natural, room, floor, parseFloat(style.getPropertyValue("--fit-clearance")) || 0);
  if (Math.abs(scale - current) < 0.001) return;
  if (scale >= 1) el.style.removeProperty("--fit-scale");
  else el.style.setProperty("--fit-scale", String(scale));
}

function fitter(whole: boolean, floor = 0) {
  return (el: HTMLElement | null) => {
    if (!el || typeof ResizeObserver === "undefined") return;
    // A changed scale changes the box's height, which calls back once more and then finds it fitted.
    const resized = new ResizeObserver(() => fit(el, whole, floor));
    const rewritten = new MutationObserver(() => fit(el, whole, floor));
    resized.observe(el);
    rewritten.observe(el, { characterData: true, childList: true, subtree: true });
    fit(el, whole, floor);
    return () => {
      resized.disconnect();
      rewritten.disconnect();
    };
  };
}

// A text kept on one line: the line fits its box.
export const fitLine = fitter(true);
// A text that wraps between words: its widest word fits its box.
export const fitWords = fitter(false);
// A message that wraps between words: its widest word fits its box, unless that would take it
// below 60 % of its size (a path or an id), where the style sheet breaks the word instead.
export const fitMessageWords = fitter(false, 0.6);
