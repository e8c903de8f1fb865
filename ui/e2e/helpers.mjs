// What the journeys share: expectations, waiting, the stage's frame-pixel geometry for clicks and
// drags, the fake camera connection, and the accessibility tree of Chromium.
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
// a status chip and a verdict word never are (fieldProblems, labelProblems, chipProblems).
export async function layoutProblems(page) {
  const boxes = await page.evaluate(() => {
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
        // Chinese text wraps between any two characters; only Latin words are kept whole.
        const word = (el.innerText || "").split(/\s+/).find((w) => w && !/[\u3000-\u9fff]/.test(w) && measure.measureText(w).width > inside + 1);
        if (word) out.push(`${name} breaks the word "${word}"`);
      }
    }
    return out;
  });
  return [...boxes, ...(await fieldProblems(page)), ...(await labelProblems(page)), ...(await chipProblems(page))];
}

const regionList = ".topbar, .rail, .workspace, .inspector, .statusbar";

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
  return page.evaluate((regions) => {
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
        for (const word of node.textContent.matchAll(/[^\s\u3000-\u9fff]+/g)) {
          const range = document.createRange();
          range.setStart(node, word.index);
          range.setEnd(node, word.index + word[0].length);
          const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          if (lines.size > 1) out.push(`${name} breaks the word "${word[0]}"`);
        }
      }
    }
    return out;
  }, regionList);
}
