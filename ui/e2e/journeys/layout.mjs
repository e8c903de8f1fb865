// The layout over an operator's day at the default window and at the smallest one, with both
// text sizes and both languages: no region scrolls sideways and no control is cut, with a long
// recipe name and an active Batch whose id is one long word. And the camera tab after a reload
// while the camera runs: it shows the running camera and format, with no change pending.
import { clickFrame, connectFakeCamera, dragFrame, expect, layoutProblems, openPage, openTab, waitFor } from "../helpers.mjs";
import { addWidthTool } from "./auto.mjs";
import { captureReference, runCommands, saveRecipe, waitForText } from "./documents.mjs";
import { fakeFrame } from "./inspect.mjs";
import { calibrateTwentyMillimetres } from "./measure.mjs";

const longName = "Bearing final inspection line A with a long descriptive recipe name";
const windows = [
  { width: 1440, height: 900 },
  { width: 1050, height: 700 },
];

async function dayState(page) {
  await connectFakeCamera(page);
  await openTab(page, "Inspect");
  await dragFrame(page, fakeFrame, { x: 60, y: 60 }, { x: 260, y: 200 });
  await captureReference(page);
  await page.getByRole("button", { name: "Run inspection" }).first().click();
  await page.locator(".inspection-dashboard.ok, .inspection-dashboard.ng").waitFor();
  await openTab(page, "Measure");
  await calibrateTwentyMillimetres(page);
  await page.getByRole("button", { name: "Line tool", exact: true }).click();
  await clickFrame(page, fakeFrame, 120, 300);
  await clickFrame(page, fakeFrame, 320, 300);
  await page.locator(".measurement-result-list li").first().waitFor();
  await openTab(page, "Auto Measure");
  await addWidthTool(page);
  await saveRecipe(page, longName);
  await openTab(page, "Run");
  const start = page.getByRole("button", { name: "Start batch", exact: true });
  await waitFor("the start button", async () => start.isEnabled(), 20000);
  await start.click();
  await waitForText("the started batch", page.locator(".batch-message"), (t) => / is active\.$/.test(t));
  const run = page.getByRole("button", { name: "Run current recipe", exact: true });
  for (let i = 0; i < 2; i += 1) {
    await waitFor("the run button", async () => run.isEnabled(), 30000);
    await run.click();
    await waitForText("the run", page.locator(".workflow-message"), (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
  }
  for (const details of await page.locator("details").all()) await details.evaluate((d) => (d.open = true));
}

export const layoutJourneys = {
  layout: {
    needs: [...runCommands, "start_batch", "run_auto_measurement"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await dayState(page);
      const problems = [];
      for (const locale of ["en", "zh-CN"]) {
        await page.locator(".language-control").selectOption(locale);
        for (const size of windows) {
          await page.setViewportSize(size);
          for (const text of ["standard", "large"]) {
            await page.locator(".text-size-control").selectOption(text);
            const tabs = page.locator(".rail-item");
            for (let tab = 0; tab < (await tabs.count()); tab += 1) {
              await tabs.nth(tab).click();
              await page.locator(".inspector .inspector-section").first().waitFor();
              for (const found of await layoutProblems(page)) problems.push(`${locale} ${size.width}×${size.height} ${text} tab ${tab + 1}: ${found}`);
            }
            if (locale === "en") await step(`${size.width}-${text}`);
          }
        }
      }
      await page.setViewportSize(windows[0]);
      expect(problems.length === 0, `every panel fits its window:\n  ${problems.join("\n  ")}`);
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
