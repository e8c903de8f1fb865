// An operator's whole day, once at the default window and once at the smallest: the camera, ROIs
// and the reference, inspections until both OK and NG, calibration and a manual line, an
// automatic width with tolerances, recipe, project and setup check, a run, a Batch of 20 runs,
// every export, a second Batch with the first completed, and every tab again in Chinese. After
// each step no region scrolls sideways and no control is cut; a step that does not answer fails
// on its wait; a console error fails the day; and in Chinese no text the catalogue translates is
// shown in English.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { alternatingPatch, offAlternatingPhase } from "../fixtures.mjs";
import { chineseSigns, clickFrame, connectFakeCamera, cutTextProblems, dragFrame, expect, layoutProblems, openPage, openTab, setNumber, waitFor } from "../helpers.mjs";
import { judgeInPixels } from "./auto.mjs";
import { captureReference, recipeMessage, runCommands, saveRecipe, waitForText } from "./documents.mjs";
import { addRoiFromCoordinates, fakeFrame } from "./inspect.mjs";
import { calibrateTwentyMillimetres, waitForMessage as measureMessage } from "./measure.mjs";

const batchRuns = 20;
const chinese = new RegExp(`[${chineseSigns}]`);
const here = dirname(fileURLToPath(import.meta.url));

// The catalogue's keys whose Chinese differs from the English, read from the page's own source:
// a key shown whole, a line built from a key with placeholders that matches the key whole ("2
// enabled tools" from "{count} enabled tools"), or a sentence key inside a line that is otherwise
// Chinese, is English the reader should not see. A core line no key holds as a whole stays
// English whole, sentence keys and all, as the core wrote it.
function catalogueKeys() {
  const source = readFileSync(join(here, "..", "..", "src", "i18n", "catalogue.ts"), "utf8");
  const body = source.slice(source.indexOf("= {") + 2, source.lastIndexOf("}") + 1);
  const catalogue = new Function(`return (${body});`)();
  const keys = Object.entries(catalogue).filter(([key, value]) => key !== value && /[A-Za-z]/.test(key)).map(([key]) => key);
  // A key's own words pin the line down, and at least one of them is one the Chinese does not keep
  // ("ROI" of "{count} ROI" it does); a count stands for figures only, as the core writes it.
  const placeholder = /\{([A-Za-z0-9_]+)\}/g;
  const escape = (part) => part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const built = keys
    .filter((key) => key.includes("{") && (key.replace(placeholder, "").match(/[A-Za-z]{2,}/g) ?? []).some((word) => !catalogue[key].replace(placeholder, "").includes(word)))
    .map((key) => {
      const parts = key.split(placeholder);
      const source = parts.map((part, i) => (i % 2 === 0 ? escape(part) : /(?:^c|C)ount$/.test(part) ? "(\\d+)" : "(.+?)")).join("");
      return { key, pattern: new RegExp(`^${source}$`) };
    });
  return { whole: new Set(keys), built, sentences: keys.filter((key) => !key.includes("{") && key.split(" ").length >= 3) };
}

async function shownTexts(page) {
  return page.evaluate(() => {
    const texts = [];
    const walker = document.createTreeWalker(document.querySelector(".app-shell") ?? document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent && parent.offsetParent !== null) texts.push(node.textContent);
    }
    for (const el of document.querySelectorAll("[title], [placeholder], [aria-label]")) {
      for (const name of ["title", "placeholder", "aria-label"]) if (el.hasAttribute(name)) texts.push(el.getAttribute(name));
    }
    return texts.map((t) => t.trim()).filter((t) => t.length > 0);
  });
}

const autoMessage = (page) => page.getByTestId("auto-message");
const autoBoard = (page) => page.locator(".measurement-dashboard .dashboard-value");
const runButton = (page) => page.getByRole("button", { name: "Run current recipe", exact: true });

async function runAuto(page) {
  await page.getByRole("button", { name: "Run selected" }).click();
  await waitForText("the automatic result", autoMessage(page), (t) => / measured · \d+ OK · /.test(t), 20000);
}

async function runRecipe(page) {
  await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
  await runButton(page).click();
  await waitForText("the workflow result", page.locator(".workflow-message"), (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
}

// A second Batch of the recipe with the first completed: the last Batch is the one most recently
// started, the active one, so the completed one is found among the recent Batches and named as
// the last completed, with its figures. At each text size and in both languages no text of the run
// tab is cut without its whole text in a tooltip; the views are kept with the completed Batch and
// then the recent Batches in sight.
async function secondBatch(page, size, firstBatch, problems, step) {
  const start = page.getByRole("button", { name: "Start batch", exact: true });
  await waitFor("the start button", async () => start.isEnabled(), 20000);
  await start.click();
  await waitForText("the second batch", page.locator(".batch-message"), (t) => / is active\.$/.test(t) && !t.includes(firstBatch));
  await runRecipe(page);
  for (const details of await page.locator(".inspector details").all()) await details.evaluate((d) => (d.open = true));
  const last = page.locator(".workflow-advanced-section .field-label").filter({ hasText: "LAST COMPLETED BATCH" });
  await waitForText("the completed batch named", last, (t) => t.endsWith(firstBatch));
  const history = await page.locator(".workflow-advanced-section").first().innerText();
  expect(!history.includes("No completed batch is available yet."), "no completed batch is said to be missing");
  expect(history.includes("The runs of this batch are kept in its output."), "its runs are said to be in its output");
  const shown = (selector) => page.locator(selector).first().evaluate((e) => e.scrollIntoView({ block: "start" }));
  for (const locale of ["en", "zh-CN"]) {
    await page.locator(".language-control").selectOption(locale);
    for (const text of ["small", "standard", "large"]) {
      await page.locator(".text-size-control").selectOption(text);
      for (const found of await cutTextProblems(page, [".inspector", ".workspace", ".statusbar", ".topbar"])) problems.push(`second batch, ${locale} ${text}: ${found}`);
      await shown(".workflow-advanced-section .batch-card");
      await step(`${size.width}-second-batch-${locale}-${text}`);
      await shown(".batch-history");
      await step(`${size.width}-recent-batches-${locale}-${text}`);
    }
  }
  await page.locator(".language-control").selectOption("en");
  await page.locator(".text-size-control").selectOption("standard");
}

function dayJourney(size) {
  return {
    camera: "alternating",
    needs: [...runCommands, "start_batch", "end_batch", "inspect_reference", "run_auto_measurement", "export_inspection_report",
      "export_manual_measurement_report", "export_auto_measurement", "save_project", "open_report_output"],
    async run({ page, url, home, step }) {
      const consoleErrors = [];
      page.on("console", (message) => {
        if (message.type() === "error") consoleErrors.push(message.text());
      });
      const problems = [];
      const check = async (label) => {
        for (const found of await layoutProblems(page)) problems.push(`${label}: ${found}`);
      };
      const exported = (folder, what) => expect(folder.startsWith(`${home}/Pictures/`) && existsSync(folder), `${what} lands in the Pictures folder (${folder})`);
      await page.setViewportSize(size);
      await openPage(page, url);
      await check("first view");

      await connectFakeCamera(page);
      await check("camera");

      await openTab(page, "Inspect");
      await addRoiFromCoordinates(page, { x: 90, y: 270, width: 140, height: 120 });
      await addRoiFromCoordinates(page, alternatingPatch);
      await captureReference(page);
      await check("ROIs and reference");
      const inspect = page.getByRole("button", { name: "Run inspection" });
      const seen = new Set();
      for (let run = 0; run < 20 && !(seen.has("OK") && seen.has("NG")); run += 1) {
        await offAlternatingPhase();
        await inspect.click();
        await waitFor("an inspection decision", async () => !(await inspect.isDisabled()) && ["OK", "NG"].includes(await page.locator(".inspection-dashboard .dashboard-value").innerText()), 20000);
        seen.add(await page.locator(".inspection-dashboard .dashboard-value").innerText());
        await check(`inspection ${run + 1}`);
      }
      expect(seen.has("OK") && seen.has("NG"), `both decisions appeared (saw ${[...seen]})`);
      await page.getByRole("button", { name: "Export evidence / report" }).click();
      const inspectionReport = await waitForText("the inspection report", page.locator(".snapshot-message"), (t) => t.startsWith("Inspection report saved · "), 30000);
      exported(inspectionReport.slice("Inspection report saved · ".length).trim(), "the inspection report");

      await openTab(page, "Measure");
      await calibrateTwentyMillimetres(page);
      await page.getByRole("button", { name: "Line tool", exact: true }).click();
      await clickFrame(page, fakeFrame, 100, 200);
      await clickFrame(page, fakeFrame, 300, 200);
      await measureMessage(page, "the line", (t) => t.startsWith("Line 1 added · "));
      await check("measurement");
      await page.getByRole("button", { name: "Export JSON / CSV / PDF" }).click();
      const measurementReport = await measureMessage(page, "the measurement report", (t) => t.startsWith("Measurement report saved · "), 30000);
      exported(measurementReport.slice("Measurement report saved · ".length).trim(), "the measurement report");

      await openTab(page, "Auto Measure");
      await page.getByRole("button", { name: "+ Width", exact: true }).click();
      await dragFrame(page, fakeFrame, { x: 50, y: 300 }, { x: 270, y: 360 });
      await waitForText("the width tool", autoMessage(page), (t) => t.startsWith("Auto Measure 1 created with a "));
      const tolerance = await judgeInPixels(page, 160, 3);
      await runAuto(page);
      await waitFor("OK on the board", async () => (await autoBoard(page).innerText()) === "OK");
      await setNumber(tolerance, "TARGET", 120);
      await runAuto(page);
      await waitFor("NG on the board", async () => (await autoBoard(page).innerText()) === "NG");
      await setNumber(tolerance, "TARGET", 160);
      await runAuto(page);
      await check("automatic tools");
      for (const format of ["JSON", "CSV"]) {
        await page.getByRole("button", { name: `Export ${format}` }).click();
        const text = await waitForText(`the ${format} export`, autoMessage(page), (t) => t.startsWith(`${format} exported · `), 30000);
        exported(text.slice(`${format} exported · `.length).trim(), `the automatic ${format}`);
      }

      await saveRecipe(page, `Day line ${size.width}`);
      await page.getByRole("button", { name: "Check setup" }).click();
      await waitForText("the setup check", recipeMessage(page), (t) => t.startsWith("Setup check: "));
      await check("recipe");
      await openTab(page, "Project");
      await page.getByLabel("PROJECT NAME").fill(`Day bench ${size.width}`);
      await page.locator(".project-section").getByRole("button", { name: "Save", exact: true }).click();
      await waitForText("the project save", page.locator(".project-section .panel-message"), (t) => t === "Saved project · revision 1.");
      // The save's message comes before the library list it then refreshes; the page is looked at
      // once that has ended too, not at whichever moment of it the message was first read.
      await page.locator(".project-section").getByRole("button", { name: "Save", exact: true }).waitFor();
      await check("project");

      await openTab(page, "Run");
      await runRecipe(page);
      await check("run");
      const start = page.getByRole("button", { name: "Start batch", exact: true });
      await waitFor("the start button", async () => start.isEnabled(), 20000);
      await start.click();
      const firstBatch = (await waitForText("the started batch", page.locator(".batch-message"), (t) => / is active\.$/.test(t))).split(" ")[1];
      for (let run = 0; run < batchRuns; run += 1) await runRecipe(page);
      await waitFor(`${batchRuns} runs in the batch`, async () => (await page.locator(".current-batch-run").count()) >= batchRuns, 20000);
      for (const details of await page.locator(".inspector details").all()) await details.evaluate((d) => (d.open = true));
      await check("active batch");
      await step(`${size.width}-batch`);
      await page.getByRole("button", { name: "Export Job Report" }).click();
      const jobReport = await waitForText("the job report", page.locator(".job-report-card .panel-message"), (t) => t.startsWith("Unified Job Report exported · "), 30000);
      exported(jobReport.slice("Unified Job Report exported · ".length).trim(), "the job report");
      await page.getByRole("button", { name: "End batch", exact: true }).click();
      await waitForText("the completed batch", page.locator(".batch-message"), (t) => / completed with [\d.]+% pass rate\.$/.test(t));
      await check("completed batch");
      await secondBatch(page, size, firstBatch, problems, step);

      const { whole, built, sentences } = catalogueKeys();
      const english = new Set();
      await page.locator(".language-control").selectOption("zh-CN");
      const tabs = page.locator(".rail-item");
      for (let tab = 0; tab < (await tabs.count()); tab += 1) {
        await tabs.nth(tab).click();
        await page.locator(".inspector .inspector-section").first().waitFor();
        for (const details of await page.locator("details").all()) await details.evaluate((d) => (d.open = true));
        await check(`Chinese tab ${tab + 1}`);
        for (const text of await shownTexts(page)) {
          const halfTranslated = chinese.test(text) && sentences.some((key) => text !== key && text.includes(key));
          const fromKey = chinese.test(text) ? undefined : built.find(({ pattern }) => pattern.test(text));
          if (whole.has(text) || halfTranslated) english.add(`tab ${tab + 1}: "${text}"`);
          else if (fromKey) english.add(`tab ${tab + 1}: "${text}" (from "${fromKey.key}")`);
        }
      }
      await step(`${size.width}-chinese`);
      await page.locator(".language-control").selectOption("en");

      expect(problems.length === 0, `every panel fits ${size.width} × ${size.height}:\n  ${problems.join("\n  ")}`);
      expect(english.size === 0, `catalogue texts shown in English in Chinese:\n  ${[...english].join("\n  ")}`);
      expect(consoleErrors.length === 0, `console errors:\n  ${consoleErrors.join("\n  ")}`);
    },
  };
}

export const dayJourneys = {
  "day-1440": dayJourney({ width: 1440, height: 900 }),
  "day-1050": dayJourney({ width: 1050, height: 700 }),
};
