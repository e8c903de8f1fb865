// The layout over an operator's day at the default window and at the smallest one, with the three
// text sizes and both languages: no region scrolls sideways and no control is cut, with a long
// recipe name and an active Batch whose id is one long word; every field shows its whole value,
// no label runs into its neighbour and every status chip and verdict word is whole; the heading,
// the boards' titles and big values, the Batch's and the run result's counters and the rail are
// whole in their boxes and clear of their neighbours, every rail item within reach; check boxes
// keep their size beside their text and the fields of a row their line; no scaled text is drawn
// below the text size's minimum, nor left at the page's own size, and the heading keeps its 78px
// row; the board's metrics keep one line each inside the board; the rows of every list of a
// capped height keep their content's height, and the Batch's run history of six runs its 180px;
// the calibration's scale follows the text size; a disclosure's triangle stays beside its title.
// The text size and the language are also changed on an open tab, with no tab click to lay it out
// afresh. The run card is also swept once the setup has changed after its run, and then every tab
// is walked from the keyboard: every control shows its whole focus ring. And the camera tab after
// a reload while the camera runs: it shows the running camera and format, with no change pending.
import { clickFrame, connectFakeCamera, dragFrame, expect, layoutProblems, openPage, openTab, setNumber, tabThrough, waitFor } from "../helpers.mjs";
import { addWidthTool } from "./auto.mjs";
import { captureReference, expectFocused, recipeMessage, runCommands, saveRecipe, waitForText } from "./documents.mjs";
import { fakeFrame } from "./inspect.mjs";
import { calibrateTwentyMillimetres } from "./measure.mjs";

const longName = "Bearing final inspection line A with a long descriptive recipe name";
const windows = [
  { width: 1440, height: 900 },
  { width: 1050, height: 700 },
];
const locales = ["en", "zh-CN"];
const textSizes = ["small", "standard", "large"];

// The ROI buttons in a narrow window: the add button over a row of two, each label on one line
// while the text is small enough for two columns (large text stacks them).
async function roiRowProblems(page, text) {
  return page.evaluate((large) => {
    const row = document.querySelector(".roi-actions");
    if (!row || row.getClientRects().length === 0 || window.innerWidth > 1160) return [];
    const out = [];
    const columns = getComputedStyle(row).gridTemplateColumns.split(" ").filter(Boolean);
    if (columns.length !== (large ? 1 : 2)) out.push(`the ROI buttons take ${columns.length} columns (${columns.join(" ")}), not ${large ? 1 : 2}`);
    if (large) return out;
    const range = document.createRange();
    for (const button of row.querySelectorAll("button")) {
      range.selectNodeContents(button);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (lines.size > 1) out.push(`the ROI button "${button.innerText.trim().replace(/\s+/g, " ")}" takes ${lines.size} lines`);
    }
    return out;
  }, text === "large");
}

// The run card's own lines at one text size: the status word, the recipe · mode · REV line and
// the summary, beside a hint of the same card.
const runCardSizes = (page) =>
  page.evaluate(() => {
    const size = (selector) => {
      const el = document.querySelector(`.workflow-result-card ${selector}`);
      return el && el.getClientRects().length > 0 ? parseFloat(getComputedStyle(el).fontSize) : null;
    };
    return { status: size(".workflow-result-status"), recipe: size(".workflow-result-status + p"), summary: size(".workflow-result-status + p + p"), hint: size(".hint") };
  });

// Each line a scaled size: the recipe line and the summary as large as the card's hints, and every
// line smaller at Small than at Standard and larger at Large.
function runCardProblems(where, sizes) {
  const out = [];
  for (const [text, s] of Object.entries(sizes)) {
    if (s.status === null) continue;
    for (const line of ["recipe", "summary"]) if (s[line] !== s.hint) out.push(`${where} ${text}: the run card's ${line} line is ${s[line]} px, its hints ${s.hint} px`);
  }
  const { small, standard, large } = sizes;
  if (!small || !standard || !large || small.status === null) return out;
  for (const line of ["status", "recipe", "summary"]) {
    if (!(small[line] < standard[line] && standard[line] < large[line])) out.push(`${where}: the run card's ${line} line is ${small[line]}, ${standard[line]} and ${large[line]} px at Small, Standard and Large`);
  }
  return out;
}

// The calibration's scale on the measure tab at one text size, beside the known distance, the
// card's other figure.
const calibrationSizes = (page) =>
  page.evaluate(() => {
    const size = (el) => (el && el.getClientRects().length > 0 ? parseFloat(getComputedStyle(el).fontSize) : null);
    const card = document.querySelector(".measurement-section .card .section-heading > .mono")?.closest(".card");
    return { value: size(card?.querySelector(".section-heading > .mono")), field: size(card?.querySelector("input")) };
  });

// The scale at the size of the card's other figure at each text size: smaller at Small than at
// Large, and at least 11px at Standard.
function calibrationProblems(where, sizes) {
  const out = [];
  for (const [text, s] of Object.entries(sizes)) {
    if (s.value !== s.field) out.push(`${where} ${text}: the calibration's scale is ${s.value} px, the known distance ${s.field} px`);
  }
  const { small, standard, large } = sizes;
  if (small && standard && large && !(small.value < large.value && standard.value >= 11)) {
    out.push(`${where}: the calibration's scale is ${small.value}, ${standard.value} and ${large.value} px at Small, Standard and Large`);
  }
  return out;
}

// Every window, language and text size over the given tabs (all when none are named), each
// finding named by where it was seen; the page is left in English at the default window.
// Each combination ends with a screenshot (step); the smallest window with the largest text also
// shows each tab, and scrolled into view each card of counters, the folded cards, the ROI
// read-outs and the forms whose fields and check boxes share a line, to be looked at (look).
async function sweep(page, problems, { tabs = null, stage, step = null, look = null } = {}) {
  for (const locale of locales) {
    await page.locator(".language-control").selectOption(locale);
    for (const size of windows) {
      await page.setViewportSize(size);
      const cardSizes = {};
      const scaleSizes = {};
      for (const text of textSizes) {
        await page.locator(".text-size-control").selectOption(text);
        const rail = page.locator(".rail-item");
        for (let tab = 0; tab < (await rail.count()); tab += 1) {
          if (tabs && !tabs.includes(tab)) continue;
          const title = (await rail.nth(tab).locator(".rail-title").innerText()).trim();
          await rail.nth(tab).click();
          await page.locator(".inspector .inspector-section").first().waitFor();
          const where = `${stage}: ${locale} ${size.width}×${size.height} ${text} tab ${tab + 1} (${title})`;
          for (const found of await layoutProblems(page)) problems.push(`${where}: ${found}`);
          if (tab === inspectTab) for (const found of await roiRowProblems(page, text)) problems.push(`${where}: ${found}`);
          if (tab === runTab) cardSizes[text] = await runCardSizes(page);
          if (tab === measureTab) scaleSizes[text] = await calibrationSizes(page);
          if (look && size === windows[1] && text === "large") {
            await look(`${size.width}-${text}-${locale}-tab${tab + 1}`);
            const cards = await page.locator(".inspector :is(.batch-card, .workflow-result-card, .workflow-advanced-section, .roi-readout, .auto-tool-editor, .brightness-fields)").all();
            for (const [n, card] of cards.entries()) {
              if (!(await card.isVisible())) continue;
              await card.scrollIntoViewIfNeeded();
              await look(`${size.width}-${text}-${locale}-tab${tab + 1}-card${n + 1}`);
            }
            await page.locator(".inspector").evaluate((el) => (el.scrollTop = 0));
          }
        }
        if (step) await step(`${size.width}-${text}-${locale}`);
      }
      problems.push(...runCardProblems(`${stage}: ${locale} ${size.width}×${size.height}`, cardSizes));
      if (Object.values(scaleSizes).some((s) => s.value !== null)) problems.push(...calibrationProblems(`${stage}: ${locale} ${size.width}×${size.height}`, scaleSizes));
    }
  }
  await page.locator(".language-control").selectOption("en");
  await page.locator(".text-size-control").selectOption("standard");
  await page.setViewportSize(windows[0]);
}

const batchRuns = 6;
const inspectTab = 1;
const measureTab = 2;
const autoTab = 3;
const recipeTab = 4;
const runTab = 6;

// From each text size to each other one, on the tab as it stands.
const textSizeChanges = ["large", "standard", "small", "large", "small", "standard"];

// The text size and the language changed on an open tab, its folded cards unfolded: what was
// fitted to one setting (a board's verdict, the counters' columns) is fitted again to the next,
// back to its full size or all its columns where they fit again. Each window, language and text
// size of each tab ends with a screenshot (the small text's aside).
async function openTabChanges(page, problems, step) {
  for (const tab of [inspectTab, measureTab, autoTab, recipeTab, runTab]) {
    await page.locator(".language-control").selectOption("en");
    const item = page.locator(".rail-item").nth(tab);
    const title = (await item.locator(".rail-title").innerText()).trim();
    await item.click();
    await page.locator(".inspector .inspector-section").first().waitFor();
    // Unfolded, the run tab shows the active Batch's six runs and the saved history.
    for (const details of await page.locator(".inspector details").all()) await details.evaluate((d) => (d.open = true));
    for (const size of windows) {
      await page.setViewportSize(size);
      for (const locale of locales) {
        await page.locator(".language-control").selectOption(locale);
        const shot = new Set();
        for (const text of textSizeChanges) {
          await page.locator(".text-size-control").selectOption(text);
          const where = `open tab ${tab + 1} (${title}): ${locale} ${size.width}×${size.height} ${text}`;
          for (const found of await layoutProblems(page)) problems.push(`${where}: ${found}`);
          if (text !== "small" && !shot.has(text)) {
            shot.add(text);
            await step(`open-tab${tab + 1}-${size.width}-${text}-${locale}`);
          }
        }
      }
    }
  }
  await page.locator(".language-control").selectOption("en");
  await page.setViewportSize(windows[0]);
}

// Every tab walked from the keyboard in each window, language and text size: each control, as
// it takes the focus, shows its whole ring.
async function focusSweep(page, problems, stage) {
  for (const locale of locales) {
    await page.locator(".language-control").selectOption(locale);
    for (const size of windows) {
      await page.setViewportSize(size);
      for (const text of textSizes) {
        await page.locator(".text-size-control").selectOption(text);
        const rail = page.locator(".rail-item");
        for (let tab = 0; tab < (await rail.count()); tab += 1) {
          await rail.nth(tab).click();
          await page.locator(".inspector .inspector-section").first().waitFor();
          problems.push(...(await tabThrough(page, `${stage}: ${locale} ${size.width}×${size.height} ${text} tab ${tab + 1}`)));
        }
      }
    }
  }
  await page.locator(".language-control").selectOption("en");
  await page.locator(".text-size-control").selectOption("standard");
  await page.setViewportSize(windows[0]);
}

// The day reaches the fields and chips the narrow inspector has to hold: the connected camera
// with its controls open, the Measure board before anything is measured (its widest word, "LIVE
// PREVIEW"), an ROI before its reference ("ROI READY"; both swept at once, since what follows
// replaces them), the ROI editor's numbers, the calibration form, a saved recipe run six times in
// an active Batch, and on the auto tab a circle tool checked against a tolerance whose values are as
// wide as the fields get, with the edge preview such a tool answers as not supported.
async function dayState(page, problems, step) {
  await connectFakeCamera(page);
  await page.getByRole("button", { name: "Image post-processing controls" }).waitFor();
  for (const group of await page.locator('.control-group-toggle[aria-expanded="false"]').all()) await group.click();
  await openTab(page, "Inspect");
  await dragFrame(page, fakeFrame, { x: 60, y: 60 }, { x: 260, y: 200 });
  await page.locator(".inspection-dashboard .dashboard-value").getByText("ROI READY", { exact: true }).waitFor();
  await openTab(page, "Measure");
  await page.locator(".measurement-dashboard .dashboard-value").getByText("LIVE PREVIEW", { exact: true }).waitFor();
  await sweep(page, problems, { tabs: [inspectTab, measureTab], stage: "ROI before its reference, nothing measured", look: (label) => step(`first-${label}`) });
  await captureReference(page);
  await page.getByRole("button", { name: "Run inspection" }).first().click();
  await page.locator(".inspection-dashboard.ok, .inspection-dashboard.ng").waitFor();
  await openTab(page, "Measure");
  await calibrateTwentyMillimetres(page);
  await page.getByRole("button", { name: "Line tool", exact: true }).click();
  await clickFrame(page, fakeFrame, 120, 300);
  await clickFrame(page, fakeFrame, 320, 300);
  await page.locator(".measurement-result-list li").first().waitFor();
  await page.getByRole("button", { name: "Calibration tool", exact: true }).click();
  await openTab(page, "Auto Measure");
  await addWidthTool(page);
  await page.getByRole("button", { name: "+ Circle Diameter" }).click();
  await dragFrame(page, fakeFrame, { x: 390, y: 150 }, { x: 570, y: 330 });
  await waitForText("the circle tool", page.getByTestId("auto-message"), (t) => t.startsWith("Auto Measure 2 created with a "));
  await page.getByLabel("EVALUATION", { exact: true }).selectOption("tolerance-check");
  // A field shows a number as typed only until it is left ("24.000" comes back as "24"), so the
  // widest values a saved band holds are written out. The band holds the disc's 16 mm, so that
  // the Batch's runs pass and its rates read "100.0%", their widest figure.
  const tolerance = page.locator(".auto-tolerance");
  await setNumber(tolerance, "TARGET", "16.125");
  await setNumber(tolerance, "PLUS", "0.25");
  await setNumber(tolerance, "MINUS", "1.125");
  await page.getByRole("button", { name: "Edge Preview" }).click();
  await page.getByTestId("auto-edge-preview").getByText(/NOT SUPPORTED/).waitFor({ timeout: 20000 });
  await saveRecipe(page, longName);
  await openTab(page, "Run");
  const start = page.getByRole("button", { name: "Start batch", exact: true });
  await waitFor("the start button", async () => start.isEnabled(), 20000);
  await start.click();
  await waitForText("the started batch", page.locator(".batch-message"), (t) => / is active\.$/.test(t));
  const run = page.getByRole("button", { name: "Run current recipe", exact: true });
  for (let i = 0; i < batchRuns; i += 1) {
    await waitFor("the run button", async () => run.isEnabled(), 30000);
    await run.click();
    await waitForText("the run", page.locator(".workflow-message"), (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
  }
  await openTab(page, "Auto Measure");
  await page.getByTestId("auto-edge-preview").getByText(/NOT SUPPORTED/).waitFor();
  for (const details of await page.locator("details").all()) await details.evaluate((d) => (d.open = true));
}

// The run card once the setup has changed after its run: the Batch ended, then a second ROI.
async function staleResult(page) {
  await openTab(page, "Run");
  await page.getByRole("button", { name: "End batch", exact: true }).click();
  await waitForText("the completed batch", page.locator(".batch-message"), (t) => / completed with [\d.]+% pass rate\.$/.test(t));
  await openTab(page, "Inspect");
  await dragFrame(page, fakeFrame, { x: 300, y: 220 }, { x: 420, y: 320 });
  await openTab(page, "Run");
  await page.locator(".workflow-result-card.stale").waitFor();
  for (const details of await page.locator("details").all()) await details.evaluate((d) => (d.open = true));
}

// With the setup changed since its save, a click on the saved recipe's entry asks first; after
// "Replace without saving" the load runs with the entry disabled, and the focus comes back to it.
async function replaceFromLibraryEntry(page) {
  await openTab(page, "Recipe");
  const entry = page.locator(".recipe-library .library-entry").first();
  await entry.click();
  const dialog = page.getByRole("dialog", { name: "Replace the current setup?" });
  await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
  await waitForText("the library load", recipeMessage(page), (t) => / recipe revision \d+\. Available settings were applied\.$/.test(t));
  await expectFocused(page, "the focus back on the library entry after the replace question", entry);
}

export const layoutJourneys = {
  layout: {
    needs: [...runCommands, "start_batch", "run_auto_measurement"],
    async run({ page, url, step }) {
      await openPage(page, url);
      const problems = [];
      await dayState(page, problems, step);
      await openTabChanges(page, problems, step);
      await sweep(page, problems, { stage: "day", step, look: step });
      await staleResult(page);
      await sweep(page, problems, { tabs: [runTab], stage: "stale result", look: (label) => step(`stale-${label}`) });
      await focusSweep(page, problems, "Batch ended");
      expect(problems.length === 0, `every panel fits its window:\n  ${problems.join("\n  ")}`);
      await replaceFromLibraryEntry(page);
    },
  },

  "camera-reload": {
    needs: [...runCommands],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await page.reload();
      await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
      await openTab(page, "Camera");
      await page.getByTestId("camera-detail").getByText(/^Connected · /).waitFor({ timeout: 20000 });
      const device = await page.locator("#camera-device option:checked").innerText();
      const format = await page.locator("#camera-format option:checked").innerText();
      expect(device !== "No camera discovered", `the running camera is listed (device "${device}")`);
      expect(/^640 × 480 · \d+ FPS · /.test(format), `its negotiated format is selected (format "${format}")`);
      const inspector = await page.locator(".inspector").innerText();
      expect(!inspector.includes("A new format is selected."), "no format change is pending");
      expect((await page.getByRole("button", { name: "Apply format", exact: true }).count()) === 0, "so there is nothing to apply");
      await page.getByRole("button", { name: "Image post-processing controls" }).waitFor();
      await step("reloaded");
    },
  },
};
