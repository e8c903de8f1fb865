// The auto measure tab on the fake camera: a Width tool over the moving block, edge preview, a
// run within a pixel of its 200 px, OK and NG by a pixel tolerance, a circle tool on the disc,
// repeatability, and millimetres after calibrating; the export once its command is served.
import { existsSync, readFileSync } from "node:fs";
import { connectFakeCamera, dragFrame, expect, openPage, openTab, setNumber, waitFor } from "../helpers.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";
import { calibrateTwentyMillimetres } from "./measure.mjs";

const autoCommands = [...cameraCommands, "run_auto_measurement", "preview_auto_measurement_edge", "run_auto_measurement_repeatability"];
const message = (page) => page.getByTestId("auto-message");
const board = (page) => page.locator(".measurement-dashboard .dashboard-value");

async function waitForMessage(page, what, test, timeoutMs = 20000) {
  return waitFor(what, async () => {
    const text = await message(page).innerText();
    return test(text) && text;
  }, timeoutMs);
}

async function runSelected(page) {
  await page.getByRole("button", { name: "Run selected" }).click();
  await waitForMessage(page, "the run to finish", (t) => / measured · \d+ OK · /.test(t));
}

async function immediateValue(page, unit) {
  const text = await page.locator(".auto-immediate-value").innerText();
  const match = text.match(new RegExp(`([\\d.]+) ${unit}`));
  expect(match, `the latest result shows a value in ${unit} (got "${text}")`);
  return Number(match[1]);
}

// A Width tool whose Search ROI holds both edges of the block in every frame, each within the
// quarter of the ROI at its side (the left edge moves from x 120 to 132, the right from 320 to 332).
export async function addWidthTool(page) {
  await page.getByRole("button", { name: "+ Width", exact: true }).click();
  await dragFrame(page, fakeFrame, { x: 90, y: 180 }, { x: 360, y: 260 });
  await waitForMessage(page, "the new tool", (t) => t.startsWith("Auto Measure 1 created with a "));
}

// The selected tool judged against a band of ±`band` px around `target`; answers the
// tolerance fields, for later changes of the band.
export async function judgeInPixels(page, target, band) {
  await page.getByLabel("EVALUATION", { exact: true }).selectOption("tolerance-check");
  await page.getByLabel("UNIT", { exact: true }).selectOption("px");
  const tolerance = page.locator(".auto-tolerance");
  await setNumber(tolerance, "TARGET", target);
  await setNumber(tolerance, "PLUS", band);
  await setNumber(tolerance, "MINUS", band);
  return tolerance;
}

export const autoJourneys = {
  auto: {
    needs: [...autoCommands, "calibrate_measurement"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Auto Measure");
      await addWidthTool(page);
      await step("tool");

      await page.getByRole("button", { name: "Edge Preview" }).click();
      await page.getByTestId("auto-edge-preview").waitFor({ timeout: 20000 });
      await runSelected(page);
      const width = await immediateValue(page, "px");
      expect(Math.abs(width - 200) <= 1, `the block measures within 1 px of 200 px (got ${width})`);
      await step("run");

      const tolerance = await judgeInPixels(page, 200, 2);
      await runSelected(page);
      await waitFor("OK on the board", async () => (await board(page).innerText()) === "OK");
      await setNumber(tolerance, "TARGET", 150);
      await runSelected(page);
      await waitFor("NG on the board", async () => (await board(page).innerText()) === "NG");
      await step("tolerance");

      await page.getByRole("button", { name: "+ Circle Diameter" }).click();
      await dragFrame(page, fakeFrame, { x: 390, y: 150 }, { x: 570, y: 330 });
      await waitForMessage(page, "the circle tool", (t) => t.startsWith("Auto Measure 2 created with a "));
      await runSelected(page);
      const diameter = await immediateValue(page, "px");
      expect(Math.abs(diameter - 160) <= 3, `the disc measures about 160 px across (got ${diameter})`);
      await page.getByRole("button", { name: "Repeatability 3×" }).click();
      await waitForMessage(page, "the repeatability summary", (t) => t.includes(" · 3/3 valid · "), 30000);
      await step("circle");

      await page.getByRole("button", { name: "Set shared calibration" }).click();
      await calibrateTwentyMillimetres(page);
      await openTab(page, "Auto Measure");
      await page.locator(".auto-tool-list").getByRole("button", { name: /^Auto Measure 1/ }).click();
      await runSelected(page);
      const millimetres = await immediateValue(page, "mm");
      expect(Math.abs(millimetres - 20) <= 0.1, `the block measures about 20 mm after calibrating (got ${millimetres})`);
      await step("millimetres");
    },
  },

  "auto-export": {
    needs: [...autoCommands, "export_auto_measurement", "open_auto_measurement_output"],
    async run({ page, url, home, openLog, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Auto Measure");
      await addWidthTool(page);
      await runSelected(page);
      for (const format of ["JSON", "CSV"]) {
        await page.getByRole("button", { name: `Export ${format}` }).click();
        const text = await waitForMessage(page, `the ${format} receipt`, (t) => t.startsWith(`${format} exported · `), 30000);
        const path = text.slice(`${format} exported · `.length).trim();
        expect(path.startsWith(`${home}/Pictures/`) && existsSync(path), `the ${format} file is written under the temporary Pictures folder (${path})`);
      }
      await step("exported");
      await page.locator(".auto-run-actions").getByRole("button", { name: "Open output" }).click();
      await waitFor("the desktop opener to be called", async () => existsSync(openLog) && readFileSync(openLog, "utf8").trim().length > 0);
    },
  },
};
