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
// region. Texts cut on purpose carry an ellipsis and are not counted.
export async function layoutProblems(page) {
  return page.evaluate(() => {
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
}
