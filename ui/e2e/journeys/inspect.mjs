// The inspect tab on the fake camera: ROIs by drag and by coordinates, edit and delete, the
// alignment ROI, add mode and Escape, the brightness diagnostic; reference capture, inspection and
// alternating decisions; and, once the report commands are served, the export.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { alternatingPatch, offAlternatingPhase } from "../fixtures.mjs";
import { connectFakeCamera, dragFrame, expect, openPage, openTab, setNumber, stagePoint, waitFor } from "../helpers.mjs";

export const fakeFrame = { width: 640, height: 480 };
const bootCommands = ["get_system_status", "get_camera_status", "get_preview_frame", "set_preview_running"];
export const cameraCommands = [
  ...bootCommands,
  "initialize_camera_access",
  "list_cameras",
  "list_camera_formats",
  "start_camera",
  "list_camera_controls",
  "update_rois_for_frame_size",
  "get_calibration_quality",
];

const roiList = (page) => page.getByRole("list", { name: "Inspection regions" }).getByRole("button");
const roiForm = (page) => page.locator(".roi-section");
const snapshot = (page) => page.locator(".snapshot-message");
const dashboardValue = (page) => page.locator(".inspection-dashboard .dashboard-value");

async function roiFromCoordinates(page, rect) {
  const form = roiForm(page);
  await setNumber(form, "X (px)", rect.x);
  await setNumber(form, "Y (px)", rect.y);
  await setNumber(form, "WIDTH (px)", rect.width);
  await setNumber(form, "HEIGHT (px)", rect.height);
}

export async function addRoiFromCoordinates(page, rect) {
  await page.getByRole("button", { name: /^(Add another inspection ROI|\+ Add ROI)$/ }).click();
  await roiFromCoordinates(page, rect);
  await page.getByRole("button", { name: "Create ROI from coordinates" }).click();
}

async function captureAndInspect(page, step) {
  await page.getByRole("button", { name: "Capture reference" }).click();
  await waitFor("the reference receipt", async () => (await snapshot(page).innerText()).startsWith("Reference captured · "), 20000);
  await step("reference-captured");
  await page.getByRole("button", { name: "Run inspection" }).click();
  return waitFor("an inspection decision", async () => {
    const text = await dashboardValue(page).innerText();
    return ["OK", "NG", "FAILED"].includes(text) && text;
  }, 20000);
}

// The RGB of the canvas pixel over a frame pixel, read back from what the stage painted.
async function canvasColourAt(page, frame, x, y) {
  const point = await stagePoint(page, frame, x, y);
  return page.locator(".stage canvas").evaluate((canvas, p) => {
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const data = canvas.getContext("2d").getImageData(Math.round((p.x - box.left) * ratio), Math.round((p.y - box.top) * ratio), 1, 1).data;
    return [data[0], data[1], data[2]];
  }, point);
}

const near = (rgb, hex) => {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return rgb.every((c, i) => Math.abs(c - want[i]) <= 24);
};

export const inspectJourneys = {
  inspect: {
    needs: [...cameraCommands, "evaluate_roi"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Inspect");
      await dragFrame(page, fakeFrame, { x: 60, y: 60 }, { x: 260, y: 200 });
      await waitFor("the dragged ROI listed by number and name", async () =>
        /^01\s*Inspection ROI 1/.test(await roiList(page).first().innerText()),
      );
      await step("dragged");

      await addRoiFromCoordinates(page, { x: 300, y: 250, width: 120, height: 100 });
      await waitFor("the ROI from coordinates", async () => {
        const text = (await roiList(page).nth(1).innerText().catch(() => "")).replace(/\s+/g, " ");
        return text.startsWith("02 Inspection ROI 2") && text.includes("120 × 100");
      });
      await setNumber(roiForm(page), "WIDTH (px)", 140);
      await page.getByRole("button", { name: "Apply ROI coordinates" }).click();
      await waitFor("the edited size", async () => (await roiList(page).nth(1).innerText()).includes("140 × 100"));
      await step("edited");

      await page.getByRole("button", { name: "Delete selected" }).click();
      await waitFor("one ROI left", async () => (await roiList(page).count()) === 1);
      expect((await page.locator(".stage canvas").getAttribute("data-inspection-roi-count")) === "1", "the stage draws one ROI");

      await page.getByRole("checkbox", { name: "Compensate X/Y position before comparison" }).check();
      await waitFor("the alignment ROI marked", async () => (await roiList(page).first().innerText()).includes("ALIGN"));
      await step("aligned");

      const add = page.getByRole("button", { name: "Add another inspection ROI" });
      await add.click();
      expect((await add.getAttribute("aria-pressed")) === "true", "add mode is pressed");
      await page.keyboard.press("Escape");
      await waitFor("add mode to end with its message", async () => (await snapshot(page).innerText()) === "Inspection ROI add mode cancelled.");
      expect((await add.getAttribute("aria-pressed")) === "false", "add mode is released");

      await roiList(page).first().click();
      await page.getByRole("button", { name: "Run brightness diagnostic" }).click();
      const result = page.getByTestId("brightness-diagnostic-result");
      await waitFor("the brightness diagnostic result", async () => /% outside range · average/.test(await result.innerText().catch(() => "")), 15000);
      await step("brightness");
    },
  },

  "reference-inspection": {
    needs: [...cameraCommands, "capture_reference", "inspect_reference"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Inspect");
      // Over the still disc, away from the moving block.
      await addRoiFromCoordinates(page, { x: 400, y: 160, width: 160, height: 160 });
      const decision = await captureAndInspect(page, step);
      expect(decision === "OK", `the still disc inspects OK (got ${decision})`);
      await step("inspected");
      await setNumber(roiForm(page), "X (px)", 401);
      await page.getByRole("button", { name: "Apply ROI coordinates" }).click();
      await waitFor("moving the ROI to clear the reference", async () =>
        (await snapshot(page).innerText()) === "ROI changed. The previous reference was cleared; capture a new reference.",
      );
      await page.locator(".reference-section .reference-state").getByText("MISSING").waitFor();
    },
  },

  "alternating-decisions": {
    camera: "alternating",
    needs: [...cameraCommands, "capture_reference", "inspect_reference"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Inspect");
      await addRoiFromCoordinates(page, { x: 90, y: 270, width: 140, height: 120 });
      await addRoiFromCoordinates(page, alternatingPatch);
      const seen = new Set([await captureAndInspect(page, step)]);
      for (let run = 1; run < 20 && !(seen.has("OK") && seen.has("NG")); run += 1) {
        await offAlternatingPhase();
        await page.getByRole("button", { name: "Run inspection" }).click();
        await waitFor("the inspection to finish", async () => !(await page.getByRole("button", { name: "Run inspection" }).isDisabled()), 20000);
        const decision = await dashboardValue(page).innerText();
        seen.add(decision);
        if (decision === "NG") {
          const row = page.locator(".roi-result-list li.ng");
          expect((await row.innerText()).includes("Inspection ROI 2"), "the NG row names the changing ROI");
          const p = alternatingPatch;
          const colour = await canvasColourAt(page, fakeFrame, p.x + p.width / 2, p.y);
          expect(near(colour, "#ff675e"), `the NG outline is drawn in #ff675e (got ${colour})`);
          await step("ng");
        }
      }
      expect(seen.has("OK") && seen.has("NG"), `both decisions appeared within 20 runs (saw ${[...seen]})`);
    },
  },

  "inspection-export": {
    needs: [...cameraCommands, "capture_reference", "inspect_reference", "export_inspection_report", "open_report_output"],
    async run({ page, url, home, openLog, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await openTab(page, "Inspect");
      await addRoiFromCoordinates(page, { x: 400, y: 160, width: 160, height: 160 });
      await captureAndInspect(page, step);
      await page.getByRole("button", { name: "Export evidence / report" }).click();
      const message = await waitFor("the report receipt", async () => {
        const text = await snapshot(page).innerText();
        return text.startsWith("Inspection report saved · ") && text;
      }, 30000);
      const folder = message.slice("Inspection report saved · ".length).trim();
      expect(folder.startsWith(`${home}/Pictures/`), `the report is written under the temporary Pictures folder (${folder})`);
      expect(existsSync(folder) && readdirSync(folder).length > 0, `the report folder ${folder} holds its files`);
      await step("exported");
      await page.locator(".result-section").getByRole("button", { name: "Open output" }).click();
      await waitFor("the desktop opener to be called", async () => existsSync(openLog) && readFileSync(openLog, "utf8").includes(folder));
    },
  },
};
