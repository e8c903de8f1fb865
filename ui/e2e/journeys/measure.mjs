// The measure tab: calibration by typed points, a line by two clicks, a dragged rectangle, a
// finished polygon, Escape, a new known distance with Enter, the automatic resume of a paused
// preview, and clearing back to Calibrate; the report export once its command is served.
import { existsSync, readFileSync } from "node:fs";
import { clickFrame, dragFrame, expect, openPage, openTab, setNumber, waitFor, waitForPaintedFrame } from "../helpers.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";
import { connectFakeCamera } from "../helpers.mjs";

const message = (page) => page.getByTestId("measurement-message");
const rows = (page) => page.locator(".measurement-result-list li");

export async function waitForMessage(page, what, test, timeoutMs = 15000) {
  return waitFor(what, async () => {
    const text = await message(page).innerText();
    return test(text) && text;
  }, timeoutMs);
}

// Two typed points 200 px apart spanning 20 mm: 0.1 mm per pixel.
export async function calibrateTwentyMillimetres(page) {
  await page.getByRole("button", { name: "Calibration tool", exact: true }).click();
  const known = page.getByLabel("KNOWN DISTANCE MM", { exact: true });
  await known.fill("20");
  await known.press("Enter");
  const form = page.locator(".measurement-coordinates");
  await setNumber(form, "1 X (px)", 100);
  await setNumber(form, "1 Y (px)", 240);
  await setNumber(form, "2 X (px)", 300);
  await setNumber(form, "2 Y (px)", 240);
  await form.getByRole("button", { name: "Measure from coordinates" }).click();
  await waitForMessage(page, "the calibration", (t) => t === "Calibrated · 0.100000 mm/px over 200.0 px.");
}

const lineMillimetres = async (page) => Number((await rows(page).first().innerText()).match(/([\d.]+) mm/)[1]);

export const measureJourneys = {
  measure: {
    needs: [...cameraCommands, "calibrate_measurement", "evaluate_manual_measurement"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Measure");
      await waitForPaintedFrame(page);
      await calibrateTwentyMillimetres(page);
      await step("calibrated");

      await page.getByRole("button", { name: "Line tool", exact: true }).click();
      await clickFrame(page, fakeFrame, 120, 100);
      await clickFrame(page, fakeFrame, 320, 100);
      await waitForMessage(page, "the line", (t) => t.startsWith("Line 1 added · "));
      await page.getByRole("button", { name: "Rectangle tool", exact: true }).click();
      await dragFrame(page, fakeFrame, { x: 400, y: 160 }, { x: 560, y: 320 });
      await waitForMessage(page, "the rectangle", (t) => t.startsWith("Rectangle 2 added · "));
      await page.getByRole("button", { name: "Polygon tool", exact: true }).click();
      await clickFrame(page, fakeFrame, 100, 350);
      await clickFrame(page, fakeFrame, 200, 350);
      await clickFrame(page, fakeFrame, 150, 430);
      await page.getByRole("button", { name: "Finish polygon" }).click();
      await waitForMessage(page, "the polygon", (t) => t.startsWith("Polygon 3 added · "));
      expect((await rows(page).count()) === 3, "three measurements are listed");
      await step("measured");

      await page.getByRole("button", { name: "Angle tool", exact: true }).click();
      await clickFrame(page, fakeFrame, 50, 50);
      await page.keyboard.press("Escape");
      await waitForMessage(page, "Escape to cancel the input", (t) => t === "Measurement input cancelled.");

      const before = await lineMillimetres(page);
      const known = page.getByLabel("KNOWN DISTANCE MM", { exact: true });
      await known.fill("40");
      await known.press("Enter");
      await waitForMessage(page, "the new distance", (t) => t.startsWith("Calibration updated to 40 mm · 0.200000 mm/px."));
      const after = await lineMillimetres(page);
      expect(Math.abs(after - 2 * before) < 0.02, `the line doubles from ${before} mm (got ${after} mm)`);
      await step("doubled");

      await openTab(page, "Inspect");
      await page.getByRole("button", { name: "Pause preview" }).click();
      await page.locator(".live-indicator").getByText("PAUSED").waitFor();
      await openTab(page, "Measure");
      await page.locator(".live-indicator").getByText("LIVE", { exact: true }).waitFor({ timeout: 15000 });

      await page.getByRole("button", { name: "Clear calibration and measurements" }).click();
      await waitForMessage(page, "the clearing", (t) => t.startsWith("Shared calibration cleared with 3 dependent measurements."));
      expect((await page.getByRole("button", { name: "Calibration tool", exact: true }).getAttribute("aria-pressed")) === "true", "the tool is back to Calibrate");
      await step("cleared");
    },
  },

  "measurement-export": {
    needs: [...cameraCommands, "calibrate_measurement", "evaluate_manual_measurement", "export_manual_measurement_report", "open_report_output"],
    async run({ page, url, home, openLog, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Measure");
      await calibrateTwentyMillimetres(page);
      await page.getByRole("button", { name: "Line tool", exact: true }).click();
      await clickFrame(page, fakeFrame, 120, 100);
      await clickFrame(page, fakeFrame, 320, 100);
      await waitForMessage(page, "the line", (t) => t.startsWith("Line 1 added · "));
      await page.getByRole("button", { name: "Export JSON / CSV / PDF" }).click();
      const text = await waitForMessage(page, "the report receipt", (t) => t.startsWith("Measurement report saved · "), 30000);
      const folder = text.slice("Measurement report saved · ".length).trim();
      expect(folder.startsWith(`${home}/Pictures/`) && existsSync(folder), `the report is written under the temporary Pictures folder (${folder})`);
      await step("exported");
      await page.locator(".measurement-section").getByRole("button", { name: "Open output" }).click();
      await waitFor("the desktop opener to be called", async () => existsSync(openLog) && readFileSync(openLog, "utf8").includes(folder));
    },
  },
};
