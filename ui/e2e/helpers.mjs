import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
// What the journeys share: expectations, waiting, the stage's frame-pixel geometry for clicks and
// drags, the fake camera connection, and the accessibility tree of Chromium.
// The range of Chinese signs, one definition with the page's (its source is read, as the day
// journey reads the catalogue).
const here = dirname(fileURLToPath(import.meta.url));
export const chineseSigns = /chineseSignRange = "([^"]+)"/.exec(readFileSync(join(here, "..", "src", "i18n", "chineseSigns.ts"), "utf8"))[1].replace(/\\\\/g, "\\");

export function expect(condition, what) {
  if (!condition) throw new Error(`Expectation failed: ${what}`);
}

export async function waitFor(what, probe, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`Timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

export const frameCounter = async (page) => Number(await page.getByTestId("frame-counter").innerText());

export async function openPage(page, url) {
  await page.goto(url);
  await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
}

export async function openTab(page, name) {
  await page.getByRole("button", { name: `${name} workspace`, exact: true }).click();
}

export async function waitForPaintedFrame(page) {
  await waitFor("a painted frame", async () => (await frameCounter(page)) > 0, 15000);
  await page.locator(".live-indicator.is-live").waitFor();
}

// Discover and connect the fake camera (its frames are the test folder's images).
export async function connectFakeCamera(page) {
  await openTab(page, "Camera");
  await page.getByRole("button", { name: "Discover" }).click();
  await page.getByTestId("camera-detail").getByText(/Cameras ready: 1/).waitFor();
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await page.getByTestId("camera-detail").getByText(/^Connected · /).waitFor({ timeout: 20000 });
  await waitForPaintedFrame(page);
}

// The page point over a frame pixel: the frame is letterboxed into the stage's canvas.
export async function stagePoint(page, frame, x, y) {
  const box = await page.locator(".stage canvas").boundingBox();
  const scale = Math.min(box.width / frame.width, box.height / frame.height);
  const left = box.x + (box.width - frame.width * scale) / 2;
  const top = box.y + (box.height - frame.height * scale) / 2;
  return { x: left + (x + 0.5) * scale, y: top + (y + 0.5) * scale };
}

export async function clickFrame(page, frame, x, y) {
  const p = await stagePoint(page, frame, x, y);
  await page.mouse.click(p.x, p.y);
}

export async function dragFrame(page, frame, from, to) {
  const a = await stagePoint(page, frame, from.x, from.y);
  const b = await stagePoint(page, frame, to.x, to.y);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
}

export async function setNumber(scope, label, value) {
  const field = scope.getByLabel(label, { exact: true });
  await field.fill(String(value));
  await field.blur();
}

export const canvasCount = (page, name) => page.locator(".stage canvas").getAttribute(name);

// Interactive controls that Chromium's accessibility tree leaves without a name.
export async function unnamedControls(page) {
  const client = await page.context().newCDPSession(page);
  try {
    const { nodes } = await client.send("Accessibility.getFullAXTree");
    const roles = new Set(["button", "textbox", "spinbutton", "combobox", "checkbox", "radio", "slider", "listbox", "switch"]);
    return nodes
      .filter((n) => !n.ignored && roles.has(n.role?.value) && !String(n.name?.value ?? "").trim())
      .map((n) => `${n.role.value}#${n.backendDOMNodeId}`);
  } finally {
    await client.detach();
  }
}

// What does not fit the window: a region (top bar, rail, workspace, inspector, status bar) that
// scrolls sideways, and a control or badge that is cut inside its own box or reaches past its
// region. Texts cut on purpose carry an ellipsis and are not counted; a field's value, a label,
// a status chip, a verdict word and the texts read at a glance never are (fieldProblems,
// labelProblems, chipProblems, glanceProblems); nor do a check box or a field leave their line
// (rowProblems); and the sizes the text size sets hold (sizeProblems).
export async function layoutProblems(page) {
  const boxes = await page.evaluate((signs) => {
    const chinese = new RegExp(`[${signs}]`);
    const out = [];
    const regions = [".topbar", ".rail", ".workspace", ".inspector", ".statusbar"];
    for (const selector of [...regions, ".app-shell"]) {
      const el = document.querySelector(selector);
      if (el && el.scrollWidth > el.clientWidth + 1) out.push(`${selector} scrolls sideways by ${el.scrollWidth - el.clientWidth} px`);
    }
    const measure = document.createElement("canvas").getContext("2d");
    const controls = "button, select, input, textarea, .camera-state, .workflow-status, .inspection-workflow-state, .reference-state, .calibration-quality";
    for (const el of document.querySelectorAll(controls)) {
      if (el.offsetParent === null) continue;
      const region = el.closest(regions.join(", "));
      if (!region) continue;
      const name = `${el.tagName.toLowerCase()} "${(el.innerText || el.value || el.getAttribute("aria-label") || "").trim().slice(0, 40)}"`;
      const box = el.getBoundingClientRect();
      const room = region.getBoundingClientRect();
      const textControl = el.tagName === "SELECT" || el.tagName === "INPUT" || el.tagName === "TEXTAREA";
      const style = getComputedStyle(el);
      if (!textControl && style.textOverflow !== "ellipsis" && el.scrollWidth > el.clientWidth + 1) out.push(`${name} is cut`);
      else if (box.width > 0 && (box.right > room.right + 1 || box.left < room.left - 1)) out.push(`${name} reaches past its region`);
      else if (el.tagName === "BUTTON" && style.whiteSpace !== "nowrap") {
        // A word wider than the button's inside can only be shown broken in two.
        const inside = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        measure.font = style.font;
        // A Latin word is measured whole; the Chinese words are looked at as they are drawn (buttonWordProblems).
        const word = (el.innerText || "").split(/\s+/).find((w) => w && !chinese.test(w) && measure.measureText(w).width > inside + 1);
        if (word) out.push(`${name} breaks the word "${word}"`);
      }
    }
    return out;
  }, chineseSigns);
  return [...boxes, ...(await buttonWordProblems(page)), ...(await actionRowProblems(page)), ...(await fieldProblems(page)), ...(await labelProblems(page)), ...(await chipProblems(page)),
    ...(await rowProblems(page)), ...(await glanceProblems(page)), ...(await sizeProblems(page)), ...(await cappedListProblems(page)), ...(await disclosureProblems(page))];
}

// A disclosure toggle whose triangle stands on a line of its own, away from its title.
export async function disclosureProblems(page) {
  return page.evaluate((regions) => {
    const out = [];
    for (const toggle of document.querySelectorAll("[aria-expanded]")) {
      const triangle = toggle.querySelector(".disclosure");
      if (!triangle || toggle.getClientRects().length === 0 || !toggle.closest(regions)) continue;
      // The title: the first text after the triangle.
      const walker = document.createTreeWalker(toggle, NodeFilter.SHOW_TEXT);
      let node = walker.nextNode();
      while (node && (!node.textContent.trim() || !(triangle.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING))) node = walker.nextNode();
      if (!node) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const first = [...range.getClientRects()].find((r) => r.width > 0);
      const t = triangle.getBoundingClientRect();
      const middle = (t.top + t.bottom) / 2;
      if (first && (middle < first.top || middle > first.bottom)) {
        out.push(`the triangle of "${toggle.innerText.trim().replace(/\s+/g, " ").slice(0, 40)}" stands on a line of its own, not beside its title`);
      }
    }
    return out;
  }, regionList);
}

// The saved histories, each at most 180px high however many runs or batches it holds.
const histories = ".workflow-history, .batch-run-history, .batch-history";

// A list of a capped height (found by its style: a maximum height and a scrolling overflow) whose
// rows do not keep their content's height: a row squeezed below what it holds, so that its
// content runs over the next one, instead of the list scrolling. A history taller than 180px.
export async function cappedListProblems(page) {
  return page.evaluate(({ regions, histories }) => {
    const out = [];
    const named = (el) => `${el.tagName.toLowerCase()}${[...el.classList].slice(0, 2).map((c) => `.${c}`).join("")}`;
    const text = (el) => `"${(el.innerText || "").trim().split("\n")[0].slice(0, 30)}"`;
    for (const list of document.querySelectorAll("*")) {
      // A folded card's rows are laid out but not drawn.
      if (!list.checkVisibility() || !list.closest(regions)) continue;
      const style = getComputedStyle(list);
      const capped = style.maxHeight !== "none" && ["auto", "scroll"].includes(style.overflowY);
      if (list.matches(histories)) {
        const height = list.getBoundingClientRect().height;
        if (height > 180.5) out.push(`the history ${named(list)} is ${height.toFixed(0)} px high, more than 180 px`);
        else if (list.scrollHeight > list.clientHeight + 1 && !capped) out.push(`the history ${named(list)} cuts its rows instead of scrolling`);
      }
      if (!capped) continue;
      const rows = [...list.children].filter((row) => row.getClientRects().length > 0);
      for (const [i, row] of rows.entries()) {
        // A row's own content taller than its box spills over the rows below it.
        if (row.scrollHeight > row.clientHeight + 1) {
          out.push(`row ${i + 1} ${text(row)} of ${named(list)} is ${row.clientHeight} px high, its content ${row.scrollHeight} px`);
        }
        const next = rows[i + 1];
        if (next && next.getBoundingClientRect().top < row.getBoundingClientRect().bottom - 0.5) out.push(`row ${i + 2} of ${named(list)} overlaps the row above it`);
      }
    }
    return out;
  }, { regions: regionList, histories });
}

const regionList = ".topbar, .rail, .workspace, .inspector, .statusbar";

// A Chinese word of a button's label drawn over two lines: the words as the platform's word
// segmentation finds them in the whole label, each looked at by its line boxes. A name or an id
// that may break anywhere, in a span of its own, breaks no rule.
export async function buttonWordProblems(page) {
  return page.evaluate(({ regions, signs }) => {
    const out = [];
    if (typeof Intl.Segmenter !== "function") return ["the page has no Intl.Segmenter"];
    const chinese = new RegExp(`[${signs}]`);
    const segmenter = new Intl.Segmenter("zh", { granularity: "word" });
    for (const button of document.querySelectorAll("button")) {
      if (button.getClientRects().length === 0 || !button.closest(regions)) continue;
      const nodes = [];
      let text = "";
      const walker = document.createTreeWalker(button, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        // A name or an id in a span of its own may break anywhere; the label itself may not.
        const style = getComputedStyle(node.parentElement);
        if (node.parentElement !== button && (style.overflowWrap === "anywhere" || style.wordBreak === "break-all")) continue;
        nodes.push({ node, from: text.length });
        text += node.textContent;
      }
      const at = (offset) => {
        const i = nodes.findLastIndex((n) => n.from <= offset);
        return [nodes[i].node, offset - nodes[i].from];
      };
      for (const { segment, index, isWordLike } of segmenter.segment(text)) {
        if (!isWordLike || !chinese.test(segment)) continue;
        const range = document.createRange();
        range.setStart(...at(index));
        const [endNode, endOffset] = at(index + segment.length - 1);
        range.setEnd(endNode, endOffset + 1);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lines.size > 1) out.push(`button "${button.innerText.trim().replace(/\s+/g, " ").slice(0, 40)}" breaks the word "${segment}" over ${lines.size} lines`);
      }
    }
    return out;
  }, { regions: regionList, signs: chineseSigns });
}

// A row of buttons that wraps a label over lines while a column of it holds no button: the
// blank beside the buttons is the width their labels lack.
export async function actionRowProblems(page) {
  return page.evaluate(() => {
    const out = [];
    const rows = ".workflow-actions, .batch-actions, .project-actions, .recipe-check-actions, .report-actions, .reference-actions, .roi-actions, .measurement-actions, .camera-actions";
    for (const row of document.querySelectorAll(rows)) {
      if (row.getClientRects().length === 0) continue;
      const tracks = getComputedStyle(row).gridTemplateColumns.split(" ").filter(Boolean);
      const box = row.getBoundingClientRect();
      const cells = [...row.children].filter((c) => c.getClientRects().length > 0).map((c) => c.getBoundingClientRect());
      const range = document.createRange();
      const wrapped = [...row.children].find((c) => {
        range.selectNodeContents(c);
        return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size > 1;
      });
      if (!wrapped) continue;
      let left = box.left;
      tracks.forEach((track, i) => {
        const width = parseFloat(track);
        const middle = left + width / 2;
        if (!cells.some((c) => c.left <= middle && c.right >= middle)) out.push(`column ${i + 1} of ${tracks.length} (${track}) of .${row.classList[0]} holds no button, while "${wrapped.innerText.trim().replace(/\s+/g, " ")}" wraps its label`);
        left += width + (parseFloat(getComputedStyle(row).columnGap) || 0);
      });
    }
    return out;
  });
}

// A field whose shown value is wider than the room its box leaves for text: the value as the
// field's own font draws it, against the width inside its padding less what a number spinner or a
// select's arrow takes. Chromium clips such a value at that edge without an ellipsis, so "0.25"
// reads as "0.2" and a select's option loses its last letters.
export async function fieldProblems(page) {
  return page.evaluate((regions) => {
    const out = [];
    const measure = document.createElement("canvas").getContext("2d");
    const textWidth = (text, style) => {
      measure.font = style.font;
      measure.letterSpacing = style.letterSpacing === "normal" ? "0px" : style.letterSpacing;
      return measure.measureText(text).width;
    };
    const lineHeight = (style) => {
      if (style.lineHeight !== "normal") return parseFloat(style.lineHeight);
      measure.font = style.font;
      const m = measure.measureText("0");
      return m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
    };
    // The lines a text takes when it breaks between words only; a word wider than a line is never shown whole.
    const wrappedLines = (text, style, room) => {
      let lines = 1;
      let line = "";
      for (const word of text.split(/\s+/)) {
        if (textWidth(word, style) > room + 0.5) return Infinity;
        const longer = line ? `${line} ${word}` : word;
        if (textWidth(longer, style) > room + 0.5) {
          lines += 1;
          line = word;
        } else line = longer;
      }
      return lines;
    };
    // The spinner lives in the field's shadow tree, out of reach of the style queries: a copy of
    // the field beside it, holding a value too long for it, scrolls by the text, the padding and
    // the spinner, so the rest is the spinner's room (none where the style sheet hides it).
    const spinnerRoom = (el, style) => {
      const copy = el.cloneNode(false);
      copy.removeAttribute("id");
      copy.value = `1${"0".repeat(40)}`;
      el.after(copy);
      const room = copy.scrollWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - textWidth(copy.value, getComputedStyle(copy));
      copy.remove();
      // The scroll width is whole pixels: less than that is rounding, not a spinner.
      return room < 1.5 ? 0 : room;
    };
    // The select's arrow is its background image, placed from its right edge; the text must end
    // before the arrow starts even where the padding would let it run under it.
    const arrowRoom = (style) => {
      if (style.backgroundImage === "none") return 0;
      const from = style.backgroundPositionX.match(/^(?:right\s+|calc\(100% - )(-?[\d.]+)px\)?$/);
      const image = style.backgroundImage.match(/width='([\d.]+)'/);
      return (from ? parseFloat(from[1]) : 0) + (image ? parseFloat(image[1]) : 0);
    };
    for (const el of document.querySelectorAll("input, select")) {
      if (el.offsetParent === null || !el.closest(regions)) continue;
      if (el.tagName === "INPUT" && !["text", "number", "search", ""].includes(el.getAttribute("type") ?? "")) continue;
      const shown = el.tagName === "SELECT" ? (el.selectedOptions[0]?.text ?? "") : el.value;
      if (!shown) continue;
      const style = getComputedStyle(el);
      const padLeft = parseFloat(style.paddingLeft);
      const padRight = parseFloat(style.paddingRight);
      const taken = el.tagName === "SELECT" ? Math.max(padRight, arrowRoom(style)) : padRight + (el.type === "number" ? spinnerRoom(el, style) : 0);
      const room = el.clientWidth - padLeft - taken;
      const needed = textWidth(shown, style);
      // A name typed into a text field that is wider than its whole region is a long name the
      // layout may shorten: the field scrolls it.
      if (el.tagName === "INPUT" && el.type !== "number" && needed > el.closest(regions).clientWidth) continue;
      // A select whose style lets it wrap shows its option over lines: each word must fit a line,
      // and the lines the box.
      const wraps = el.tagName === "SELECT" && !["pre", "nowrap"].includes(style.whiteSpace);
      const lines = wraps ? wrappedLines(shown, style, room) : needed > room + 0.5 ? Infinity : 1;
      const inside = el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      if (lines * lineHeight(style) > inside + 1) {
        const label = (el.labels?.[0]?.querySelector(".field-label") ?? el.labels?.[0])?.innerText.trim() || el.getAttribute("aria-label") || `.${el.classList[0] ?? el.parentElement.className.split(" ")[0]}`;
        const grid = el.closest("[class]:not(label):not(.number-field)")?.classList[0] ?? "";
        out.push(`field "${label}" (${grid}) cuts its value "${shown}": ${needed.toFixed(1)} px in ${room.toFixed(1)} px`);
      }
    }
    return out;
  }, regionList);
}

// A label whose text runs out of its own field's cell (over the field beside it, or under it).
export async function labelProblems(page) {
  return page.evaluate((regions) => {
    const out = [];
    for (const el of document.querySelectorAll(".field-label, label, legend")) {
      if (el.offsetParent === null || !el.closest(regions)) continue;
      // A label around its field is measured by its own text, the field label inside it.
      if (el.tagName === "LABEL" && el.querySelector(".field-label")) continue;
      const cell = (el.closest(".number-field") ?? el).getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(el);
      const text = [...range.getClientRects()].filter((r) => r.width > 0);
      const past = Math.max(0, ...text.map((r) => Math.max(r.right - cell.right, cell.left - r.left)));
      if (past > 1) out.push(`label "${el.innerText.trim().split("\n")[0].slice(0, 40)}" runs ${past.toFixed(1)} px past its field`);
    }
    return out;
  }, regionList);
}

// A status chip or a verdict word that is not shown whole: cut by its box (with or without an
// ellipsis), or a word of it broken over two lines. The chip itself may wrap onto its own line.
export async function chipProblems(page) {
  return page.evaluate(({ regions, signs }) => {
    const out = [];
    const chips = ".camera-state, .reference-state, .calibration-quality, .inspection-workflow-state, .workflow-status, " +
      ".workflow-step-state, .dashboard-value, .auto-immediate-verdict, .auto-edge-preview > .field-label:first-child";
    for (const el of document.querySelectorAll(chips)) {
      if (el.offsetParent === null || !el.closest(regions)) continue;
      const shown = el.innerText.trim();
      const name = `chip "${shown.slice(0, 40)}" (${el.classList[0]})`;
      if (el.scrollWidth > el.clientWidth + 1) {
        out.push(`${name} is cut by ${el.scrollWidth - el.clientWidth} px${getComputedStyle(el).textOverflow === "ellipsis" ? " behind an ellipsis" : ""}`);
        continue;
      }
      // A word drawn on two lines has two boxes; Chinese wraps between any two characters.
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const word of node.textContent.matchAll(new RegExp(`[^\\s${signs}]+`, "g"))) {
          const range = document.createRange();
          range.setStart(node, word.index);
          range.setEnd(node, word.index + word[0].length);
          const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          if (lines.size > 1) out.push(`${name} breaks the word "${word[0]}"`);
        }
      }
    }
    return out;
  }, { regions: regionList, signs: chineseSigns });
}

// The texts read at a glance, each with the box it must stay in (its nearest ancestor of that
// kind) and the neighbours in that box it must stay clear of: the workspace heading, each board's
// title and big value, the counters of a Batch and of a workflow result, and the rail with its
// manual button. A text that keeps one line is never wrapped; every other text wraps between
// words only. A text that gives way with an ellipsis holds its whole text in its tooltip; a
// counter's label keeps each run of Chinese signs whole, as one word.
const glanceTexts = [
  { name: "heading eyebrow", text: ".workspace-heading .eyebrow", box: ".workspace-heading", clear: ".workspace-actions > *", oneLine: true, ellipsis: true },
  { name: "heading title", text: ".workspace-heading h1", box: ".workspace-heading", clear: ".workspace-actions > *", oneLine: true, ellipsis: true },
  { name: "board title", text: ".inspection-dashboard h2", box: ".dashboard-primary", clear: ".dashboard-value, .dashboard-message", oneLine: true, ellipsis: true },
  { name: "board value", text: ".inspection-dashboard .dashboard-value", box: ".inspection-dashboard", clear: ".dashboard-metrics, .dashboard-primary > h2, .dashboard-message", oneLine: true },
  { name: "board metric term", text: ".dashboard-metrics dt", box: ".inspection-dashboard", clear: ".dashboard-metrics dd", oneLine: true, ellipsis: true },
  { name: "board metric value", text: ".dashboard-metrics dd", box: ".inspection-dashboard", clear: ".dashboard-metrics dt", oneLine: true, ellipsis: true },
  { name: "counter label", text: ":is(.batch-stat-grid, .workflow-dashboard-grid) dt", box: "dl > div", clear: "dd", keepAll: true },
  { name: "counter value", text: ".batch-stat-grid dd", box: "dl > div", clear: "dt", oneLine: true },
  { name: "counter value", text: ".workflow-dashboard-grid dd", box: "dl > div", clear: "dt" },
  { name: "rail title", text: ".rail-title", box: ".rail-item", clear: ".rail-number, .rail-sub" },
  { name: "rail sub-label", text: ".rail-sub", box: ".rail-item", clear: ".rail-number, .rail-title" },
  { name: "rail button", text: ".rail-note button", box: ".rail-note", clear: "" },
  // Key caps keep their own small size beside the scaled hints, so the lines of these texts are
  // not compared (each keeps one line by its style): only their boxes, clipping and tooltips.
  { name: "frame counter", text: ".stage-sequence", box: ".stage-footer", clear: ".stage-footer > span:not(.stage-sequence)" },
  { name: "stage hint", text: ".stage-footer > span:not(.stage-sequence)", box: ".stage-footer", clear: ".stage-sequence", ellipsis: true },
];

// Each of those texts measured by its own line boxes (the ranges of its words), not by its
// element's scroll width: a word broken over two lines, a one-line text that wraps, a line outside
// its box or over a neighbour, a line cut by an ancestor that clips (overflow hidden or clip; one
// that scrolls is scrolled to it first, as the operator would, and the window is the last), and a
// line on screen that another element covers.
export async function glanceProblems(page) {
  return page.evaluate(async ({ glanced, signs }) => {
    // The page fits its texts to their boxes once laid out, after the frame's callbacks.
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const out = [];
    const px = (n) => `${n.toFixed(1)} px`;
    const union = (rects) => rects.reduce((u, r) => ({ left: Math.min(u.left, r.left), top: Math.min(u.top, r.top), right: Math.max(u.right, r.right), bottom: Math.max(u.bottom, r.bottom) }),
      { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity });
    // The inside of an element's padding box, where its children are drawn.
    const inside = (el) => {
      const b = el.getBoundingClientRect();
      const left = b.left + el.clientLeft;
      const top = b.top + el.clientTop;
      return { left, top, right: left + el.clientWidth, bottom: top + el.clientHeight };
    };
    const label = (el) => {
      const cls = [...el.classList].slice(0, 2).map((c) => `.${c}`).join("");
      const text = (el.innerText || "").trim().split("\n")[0].slice(0, 24);
      return `${el.tagName.toLowerCase()}${cls}${text ? ` "${text}"` : ""}`;
    };
    for (const glance of glanced) {
      for (const el of document.querySelectorAll(glance.text)) {
        if (el.offsetParent === null) continue;
        const shown = el.innerText.trim().replace(/\s+/g, " ");
        if (!shown) continue;
        const name = `${glance.name} "${shown.slice(0, 40)}"`;
        // The words' line boxes: a word is a run of Latin letters and figures, or one Chinese sign.
        // Upright, a word counts as its em square: the font's ascent and descent reach past it
        // into the leading, where a tight line height lets them, without ink.
        const words = [];
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const em = parseFloat(getComputedStyle(node.parentElement).fontSize);
          for (const word of node.textContent.matchAll(glance.keepAll ? /\S+/g : new RegExp(`[^\\s${signs}]+|[${signs}]`, "g"))) {
            const range = document.createRange();
            range.setStart(node, word.index);
            range.setEnd(node, word.index + word[0].length);
            const rects = [...range.getClientRects()].filter((r) => r.width > 0).map((r) => {
              const middle = (r.top + r.bottom) / 2;
              return { left: r.left, right: r.right, top: middle - em / 2, bottom: middle + em / 2 };
            });
            if (rects.length > 0) words.push({ text: word[0], rects });
          }
        }
        if (words.length === 0) continue;
        const box = el.parentElement.closest(glance.box) ?? el;
        const room = inside(box);
        const style = getComputedStyle(el);
        const lines = new Set();
        let broken = false;
        for (const word of words) {
          const tops = new Set(word.rects.map((r) => Math.round(r.top)));
          if (tops.size > 1) {
            broken = true;
            const width = word.rects.reduce((sum, r) => sum + r.right - r.left, 0);
            out.push(`${name} breaks the word "${word.text}" over ${tops.size} lines: it needs ${px(width)}, its line gives ${px(el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight))}`);
          }
          for (const top of tops) lines.add(top);
        }
        // Lines of one text differ by at least a line's height; a baseline shift of a few pixels is one line.
        const tops = [...lines].sort((a, b) => a - b).filter((t, i, all) => i === 0 || t - all[i - 1] > 4);
        if (glance.oneLine && !broken && tops.length > 1) out.push(`${name} takes ${tops.length} lines`);
        const rects = words.flatMap((w) => w.rects);
        const text = union(rects);
        // A text that gives way ends in an ellipsis inside its own box, its whole text in its tooltip.
        const longName = glance.ellipsis && style.textOverflow === "ellipsis" && el.scrollWidth > el.clientWidth;
        if (longName && (el.getAttribute("title") ?? "").trim().replace(/\s+/g, " ") !== shown) out.push(`${name} ends in an ellipsis without its whole text in its tooltip`);
        const own = longName ? el.getBoundingClientRect() : text;
        const past = Math.max(room.left - own.left, own.right - room.right, room.top - own.top, own.bottom - room.bottom);
        if (past > 1) {
          out.push(`${name} runs ${px(past)} out of its box (${label(box)}): it needs ${px(text.right - text.left)} × ${px(text.bottom - text.top)}, the box gives ${px(room.right - room.left)} × ${px(room.bottom - room.top)}`);
        }
        for (const other of glance.clear ? box.querySelectorAll(glance.clear) : []) {
          if (other === el || other.contains(el) || el.contains(other) || other.offsetParent === null) continue;
          const o = other.getBoundingClientRect();
          const hit = (longName ? [own] : rects).find((r) => Math.min(r.right, o.right) - Math.max(r.left, o.left) > 1 && Math.min(r.bottom, o.bottom) - Math.max(r.top, o.top) > 1);
          if (hit) out.push(`${name} runs into its neighbour ${label(other)} by ${px(Math.min(hit.right, o.right) - Math.max(hit.left, o.left))}`);
        }
        // Up the ancestors: one that clips must hold the lines; one that scrolls is scrolled to them.
        let shift = { x: 0, y: 0 };
        const clips = [];
        for (let a = longName ? el.parentElement : el; a; a = a.parentElement) {
          const s = getComputedStyle(a);
          const view = inside(a);
          for (const [axis, overflow, lo, hi] of [["x", s.overflowX, "left", "right"], ["y", s.overflowY, "top", "bottom"]]) {
            if (overflow === "visible") continue;
            const from = (axis === "x" ? own.left : own.top) + shift[axis];
            const to = (axis === "x" ? own.right : own.bottom) + shift[axis];
            if (overflow === "auto" || overflow === "scroll") {
              // Scrolled to as the browser would (nearest edge), within the reach of its scroll range.
              const scrolled = axis === "x" ? a.scrollLeft : a.scrollTop;
              const range = (axis === "x" ? a.scrollWidth - a.clientWidth : a.scrollHeight - a.clientHeight) - scrolled;
              let d = 0;
              if (to > view[hi]) d = view[hi] - to;
              if (from + d < view[lo]) d = view[lo] - from;
              d = Math.max(-range, Math.min(scrolled, d));
              shift[axis] += d;
            }
            const f = (axis === "x" ? own.left : own.top) + shift[axis];
            const t = (axis === "x" ? own.right : own.bottom) + shift[axis];
            const cut = Math.max(view[lo] - f, t - view[hi]);
            if (cut > 1) {
              const [need, give] = axis === "x" ? [own.right - own.left, view.right - view.left] : [own.bottom - own.top, view.bottom - view.top];
              clips.push(`${name} is cut by ${px(cut)} ${axis === "x" ? "across" : "down"} by ${label(a)}: it needs ${px(need)}, it is shown ${px(give)}`);
            }
          }
        }
        const w = document.documentElement.clientWidth;
        const h = document.documentElement.clientHeight;
        if (own.left + shift.x < -1 || own.right + shift.x > w + 1 || own.top + shift.y < -1 || own.bottom + shift.y > h + 1) clips.push(`${name} lies out of the window's reach`);
        out.push(...clips.slice(0, 1));
        // Lines on screen as they stand: the element drawn over each word's ends and middle.
        if (shift.x === 0 && shift.y === 0 && clips.length === 0) {
          const covered = new Set();
          for (const r of longName ? [] : rects) {
            const y = (r.top + r.bottom) / 2;
            for (const x of [r.left + 1.5, (r.left + r.right) / 2, r.right - 1.5]) {
              if (x < 0 || y < 0 || x > w || y > h) continue;
              const top = document.elementFromPoint(x, y);
              if (top && !el.contains(top) && !top.contains(el)) covered.add(label(top));
            }
          }
          for (const c of covered) out.push(`${name} is hidden behind ${c}`);
        }
      }
    }
    return out;
  }, { glanced: glanceTexts, signs: chineseSigns });
}

// The texts of a fixed size that do not follow the text-size setting: the mode line, key caps,
// the snapshot message, the board's verdict and metric values, and the run station's, history's
// and diagnostics' chips. Every other text is scaled.
const fixedSizeTexts = ".workspace-mode-state, kbd, .snapshot-message, .dashboard-value, .dashboard-metrics dd, " +
  ".workflow-status, .workflow-tree-status, .run-entry-open, .auto-diagnostic-grid span";

// The sizes the text size sets: no scaled text (nor field) below "--ui-font-minimum"; one size for
// the labels, and one for the figures, of a counter grid; a text drawn smaller (--fit-scale) only
// while its line does not fit its box at its full size, and a grid of counters with fewer columns
// (--fit-columns) only while one more would break a label's word or a figure's line; the rows of
// a card 10px apart, folded ones included; a button's label wrapped over lines inside its padding;
// the stage's live indicator clear of its frame readout; and the heading's 78px row, its buttons
// on one line.
export async function sizeProblems(page) {
  return page.evaluate(async ({ regions, fixed }) => {
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const out = [];
    const named = (el) => `${el.tagName.toLowerCase()}${[...el.classList].slice(0, 2).map((c) => `.${c}`).join("")} "${(el.innerText || el.value || "").trim().split("\n")[0].slice(0, 30)}"`;
    const minimum = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--ui-font-minimum")) || 0;
    const scale = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--ui-font-scale")) || 1;
    const shown = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.textContent.trim()) shown.add(node.parentElement);
    }
    for (const el of document.querySelectorAll("input, select, textarea")) shown.add(el);
    for (const el of shown) {
      if (!el.closest(regions) || el.closest(fixed) || el.closest("option") || el.getClientRects().length === 0) continue;
      const size = parseFloat(getComputedStyle(el).fontSize);
      if (size < minimum - 0.01) out.push(`${named(el)} is drawn at ${size.toFixed(2)} px, below the minimum ${minimum} px`);
      // No nominal size is 16px: a text at the page's own size at scale 1 is one no rule sizes
      // (the brand mark's letter, a logo in its 32px square, aside).
      else if (size === 16 && scale === 1 && !el.closest(".brand-mark")) out.push(`${named(el)} is drawn at the page's own 16 px: no rule gives it a size`);
    }
    for (const grid of document.querySelectorAll(".batch-stat-grid, .workflow-dashboard-grid")) {
      if (grid.getClientRects().length === 0) continue;
      for (const part of ["dt", "dd"]) {
        const sizes = new Set([...grid.querySelectorAll(part)].map((t) => getComputedStyle(t).fontSize));
        if (sizes.size > 1) out.push(`the ${part === "dt" ? "labels" : "figures"} of ${named(grid)} have ${sizes.size} sizes: ${[...sizes].join(", ")}`);
      }
    }
    const range = document.createRange();
    for (const el of document.querySelectorAll("[style*='--fit-scale']")) {
      if (el.getClientRects().length === 0) continue;
      const scale = el.style.getPropertyValue("--fit-scale");
      el.style.removeProperty("--fit-scale");
      range.selectNodeContents(el);
      const style = getComputedStyle(el);
      const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const natural = range.getBoundingClientRect().width;
      el.style.setProperty("--fit-scale", scale);
      if (natural <= room) out.push(`${named(el)} is drawn at ${scale} of its size, though its line (${natural.toFixed(1)} px) fits its ${room.toFixed(1)} px at its full size`);
    }
    // A word drawn on two lines has boxes on two lines, one kept whole reaches past its cell; a
    // one-line figure wider than its cell scrolls. A message that may break anywhere breaks no rule.
    const broken = (grid) =>
      [...grid.querySelectorAll("dt, dd")].some((text) => {
        const style = getComputedStyle(text);
        if (style.overflowWrap === "anywhere") return false;
        if (style.whiteSpace === "nowrap") return text.scrollWidth > text.clientWidth + 1;
        const walk = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
        for (let node = walk.nextNode(); node; node = walk.nextNode()) {
          for (const word of node.textContent.matchAll(/\S+/g)) {
            range.setStart(node, word.index);
            range.setEnd(node, word.index + word[0].length);
            const rects = [...range.getClientRects()].filter((r) => r.width > 0);
            if (new Set(rects.map((r) => Math.round(r.top))).size > 1 || rects.some((r) => r.right > text.getBoundingClientRect().right + 1)) return true;
          }
        }
        return false;
      });
    for (const grid of document.querySelectorAll("[style*='--fit-columns']")) {
      if (grid.getClientRects().length === 0) continue;
      const columns = Number(grid.style.getPropertyValue("--fit-columns"));
      grid.style.setProperty("--fit-columns", String(columns + 1));
      const more = broken(grid);
      grid.style.setProperty("--fit-columns", String(columns));
      if (!more) out.push(`${named(grid)} has ${columns} columns, though ${columns + 1} hold every label's words and figure whole`);
    }
    for (const card of document.querySelectorAll(".card.compact")) {
      // A card whose rows keep a gap of their own (a form's fields, a list of options) aside.
      if (card.getClientRects().length === 0 || !card.closest(regions) || getComputedStyle(card).rowGap !== "10px") continue;
      const rows = [...card.children].filter((c) => c.getClientRects().length > 0).map((c) => [c, c.getBoundingClientRect()]);
      for (let i = 1; i < rows.length; i += 1) {
        const [above, a] = rows[i - 1];
        const [below, b] = rows[i];
        if (b.top - a.bottom < 9.5) out.push(`in ${named(card)} ${named(below)} stands ${(b.top - a.bottom).toFixed(1)} px below ${named(above)}, not the card's 10 px`);
      }
    }
    for (const button of document.querySelectorAll(".primary-button, .secondary-button")) {
      if (button.getClientRects().length === 0 || !button.closest(regions)) continue;
      range.selectNodeContents(button);
      const lines = [...range.getClientRects()].filter((r) => r.width > 0);
      if (new Set(lines.map((r) => Math.round(r.top))).size < 2) continue;
      const box = button.getBoundingClientRect();
      const room = Math.min(Math.min(...lines.map((r) => r.top)) - box.top, box.bottom - Math.max(...lines.map((r) => r.bottom)));
      if (room < 3) out.push(`${named(button)} wraps its label to the edge of its box (${room.toFixed(1)} px)`);
    }
    const live = document.querySelector(".live-indicator")?.getBoundingClientRect();
    const readout = document.querySelector(".frame-readout")?.getBoundingClientRect();
    if (live && readout && live.width > 0 && readout.width > 0 && Math.min(live.right, readout.right) - Math.max(live.left, readout.left) > 0.5) {
      out.push(`the stage's live indicator and frame readout overlap by ${(Math.min(live.right, readout.right) - Math.max(live.left, readout.left)).toFixed(1)} px`);
    }
    const heading = document.querySelector(".workspace-heading");
    if (heading && heading.getClientRects().length > 0) {
      const height = heading.getBoundingClientRect().height;
      if (Math.abs(height - 78) > 0.5) out.push(`the workspace heading is ${height.toFixed(1)} px high, not 78 px`);
      const tops = new Set([...heading.querySelectorAll(".workspace-actions > *")].map((b) => Math.round(b.getBoundingClientRect().top)));
      if (tops.size > 1) out.push(`the heading's buttons take ${tops.size} lines`);
    }
    return out;
  }, { regions: regionList, fixed: fixedSizeTexts });
}

// A check box drawn other than at its own size, or not on a line of its own label's text (its
// name above it aside); and in a grid of fields, a field lower than the others of its row, as
// when one label wraps over more lines than its neighbours'.
export async function rowProblems(page) {
  return page.evaluate((regions) => {
    const out = [];
    const probe = document.createElement("input");
    probe.type = "checkbox";
    document.body.append(probe);
    const natural = probe.getBoundingClientRect();
    probe.remove();
    for (const box of document.querySelectorAll('input[type="checkbox"]')) {
      if (box.offsetParent === null || !box.closest(regions)) continue;
      const label = box.closest("label");
      // The box is drawn as the largest square its element holds, in the element's middle.
      const e = box.getBoundingClientRect();
      const side = Math.min(e.width, e.height);
      const b = { left: e.left + (e.width - side) / 2, right: e.right - (e.width - side) / 2, top: e.top + (e.height - side) / 2, bottom: e.bottom - (e.height - side) / 2 };
      const name = `check box "${(label?.innerText ?? box.getAttribute("aria-label") ?? "").trim().replace(/\s+/g, " ").slice(0, 40)}"`;
      if (Math.abs(side - Math.min(natural.width, natural.height)) > 1) {
        out.push(`${name} is drawn ${side.toFixed(0)} × ${side.toFixed(0)} px, not its own ${natural.width.toFixed(0)} × ${natural.height.toFixed(0)} px`);
      }
      if (!label) continue;
      const lines = [];
      const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.textContent.trim() || node.parentElement.closest(".field-label")) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        lines.push(...[...range.getClientRects()].filter((r) => r.width > 0));
      }
      const beside = lines.some((r) => r.left >= b.right - 1 && r.left - b.right < 24 && Math.min(r.bottom, b.bottom) - Math.max(r.top, b.top) > side / 2);
      if (lines.length > 0 && !beside) out.push(`${name} is not beside its label's text`);
    }
    const grids = ".brightness-fields, .auto-tolerance-values, .coordinate-grid, .reference-settings, .alignment-settings, .auto-number-grid, .auto-field-grid";
    for (const grid of document.querySelectorAll(grids)) {
      if (grid.offsetParent === null || !grid.closest(regions)) continue;
      const rows = new Map();
      for (const cell of grid.children) {
        const field = cell.querySelector('input:not([type="checkbox"]):not([type="radio"]), select');
        if (!field || field.offsetParent === null) continue;
        const top = Math.round(cell.getBoundingClientRect().top);
        rows.set(top, [...(rows.get(top) ?? []), field]);
      }
      for (const fields of rows.values()) {
        const tops = fields.map((f) => f.getBoundingClientRect().top);
        const highest = Math.min(...tops);
        fields.forEach((f, i) => {
          if (tops[i] - highest > 1) {
            const text = (f.labels?.[0]?.querySelector(".field-label") ?? f.labels?.[0])?.innerText.trim() ?? f.getAttribute("aria-label") ?? "";
            out.push(`field "${text}" (${grid.classList[0]}) sits ${(tops[i] - highest).toFixed(1)} px below the others of its row`);
          }
        });
      }
    }
    return out;
  }, regionList);
}

// The focused control's ring as the keyboard shows it: a button's is the style sheet's 2px
// "--accent" outline 2px outside it, every other control's the web view's own. Whole, it lies
// inside every ancestor that clips or scrolls (inside their padding, where their children are
// drawn) and inside the window, after the browser scrolled the control into view.
export async function focusRingProblems(page) {
  return page.evaluate((regions) => {
    const el = document.activeElement;
    if (!el || el === document.body || !el.closest(regions)) return [];
    const out = [];
    const name = `${el.tagName.toLowerCase()}${[...el.classList].slice(0, 2).map((c) => `.${c}`).join("")} "${(el.innerText || el.value || el.getAttribute("aria-label") || "").trim().split("\n")[0].slice(0, 30)}"`;
    const style = getComputedStyle(el);
    if (el.tagName === "BUTTON") {
      const accent = getComputedStyle(document.documentElement).getPropertyValue("--accent").trim();
      const probe = document.createElement("span");
      probe.style.color = accent;
      document.body.append(probe);
      const accentColour = getComputedStyle(probe).color;
      probe.remove();
      const ring = `${style.outlineStyle} ${style.outlineWidth} ${style.outlineOffset} ${style.outlineColor}`;
      if (ring !== `solid 2px 2px ${accentColour}`) out.push(`${name} shows the ring "${ring}", not a 2px ${accent} outline 2px outside it`);
    }
    if (style.outlineStyle === "none") return out;
    const reach = Math.max(0, parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth));
    const b = el.getBoundingClientRect();
    const ring = { left: b.left - reach, top: b.top - reach, right: b.right + reach, bottom: b.bottom + reach };
    const views = [];
    for (let a = el.parentElement; a; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === "visible" && s.overflowY === "visible") continue;
      const box = a.getBoundingClientRect();
      const left = box.left + a.clientLeft;
      const top = box.top + a.clientTop;
      views.push([a, { left, top, right: left + a.clientWidth, bottom: top + a.clientHeight }, s]);
    }
    const root = document.documentElement;
    views.push([null, { left: 0, top: 0, right: root.clientWidth, bottom: root.clientHeight }, null]);
    for (const [a, view, s] of views) {
      const cuts = [];
      if ((!s || s.overflowX !== "visible") && ring.left < view.left - 0.5) cuts.push(`${(view.left - ring.left).toFixed(1)} px on the left`);
      if ((!s || s.overflowX !== "visible") && ring.right > view.right + 0.5) cuts.push(`${(ring.right - view.right).toFixed(1)} px on the right`);
      if ((!s || s.overflowY !== "visible") && ring.top < view.top - 0.5) cuts.push(`${(view.top - ring.top).toFixed(1)} px at the top`);
      if ((!s || s.overflowY !== "visible") && ring.bottom > view.bottom + 0.5) cuts.push(`${(ring.bottom - view.bottom).toFixed(1)} px at the bottom`);
      if (cuts.length > 0) {
        const by = a ? `${a.tagName.toLowerCase()}${[...a.classList].slice(0, 2).map((c) => `.${c}`).join("")}` : "the window";
        out.push(`${name}'s focus ring is cut by ${by}: ${cuts.join(", ")}`);
        break;
      }
    }
    return out;
  }, regionList);
}

// Every control of the open tab in keyboard order, once round: from wherever the keyboard's
// focus starts until it comes back to a control already met, what each shows as it takes the
// focus (focusRingProblems).
export async function tabThrough(page, where, most = 400) {
  const out = [];
  // The controls met so far.
  await page.evaluate(() => {
    window.tabOrder = new WeakSet();
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
  for (let i = 0; i < most; i += 1) {
    await page.keyboard.press("Tab");
    const again = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return false;
      if (window.tabOrder.has(el)) return true;
      window.tabOrder.add(el);
      return false;
    });
    if (again) break;
    for (const found of await focusRingProblems(page)) out.push(`${where}: ${found}`);
  }
  await page.evaluate(() => {
    delete window.tabOrder;
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
  return out;
}

// Every text cut in its box (a box that clips across and holds more than it shows) has its whole
// text in a tooltip: its own, or one of a box around it. Only the regions named are looked at.
export async function cutTextProblems(page, scopes) {
  return page.evaluate(async (selectors) => {
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const flat = (text) => (text ?? "").replace(/\s+/g, " ").trim();
    const out = [];
    for (const scope of selectors.flatMap((s) => [...document.querySelectorAll(s)])) {
      for (const el of scope.querySelectorAll("*")) {
        if (el.getClientRects().length === 0 || el.closest("details:not([open]) > :not(summary)")) continue;
        const s = getComputedStyle(el);
        if (s.overflowX === "visible" || s.display === "inline") continue;
        if (el.scrollWidth <= el.clientWidth + 1) continue;
        const shown = flat(el.innerText);
        if (!shown) continue;
        let tip = null;
        for (let a = el; a && a !== scope.parentElement && tip === null; a = a.parentElement) if (a.hasAttribute("title")) tip = flat(a.getAttribute("title"));
        if (tip === null || !tip.includes(shown)) {
          const name = `${el.tagName.toLowerCase()}${[...el.classList].slice(0, 2).map((c) => `.${c}`).join("")}`;
          out.push(`${name} "${shown.slice(0, 60)}" is cut by ${el.scrollWidth - el.clientWidth} px ${tip === null ? "without a tooltip" : `and its tooltip reads "${tip.slice(0, 60)}"`}`);
        }
      }
    }
    return out;
  }, scopes);
}

// The view kept at both windows, in both languages and at each text size, then left as it was
// found: `frame` brings what is looked at into sight after each change.
export async function viewEveryWay(page, step, label, frame = async () => {}) {
  const was = await page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
  const language = await page.locator(".language-control").inputValue();
  const size = await page.locator(".text-size-control").inputValue();
  for (const window of [{ width: 1440, height: 900 }, { width: 1050, height: 700 }]) {
    await page.setViewportSize(window);
    for (const locale of ["en", "zh-CN"]) {
      await page.locator(".language-control").selectOption(locale);
      for (const text of ["small", "standard", "large"]) {
        await page.locator(".text-size-control").selectOption(text);
        await frame();
        await step(`${label}-${window.width}-${locale}-${text}`);
      }
    }
  }
  await page.setViewportSize(was);
  await page.locator(".language-control").selectOption(language);
  await page.locator(".text-size-control").selectOption(size);
}
