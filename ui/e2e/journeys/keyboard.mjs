// Every action of every tab started with Enter from its control: when it ends, the focus is on
// that control again, or on the one that took its place (Start batch gives way to End batch, and
// End batch to Start batch; "Return to synthetic source" to Connect; "Go to Run · End batch" leads
// to End batch), never on the page's body, so that Enter can be pressed again for the next part.
// So do the panels' own actions, which change the panel at once (an add-tool button gives way to
// the pending tool's Cancel, which gives way to the first add-tool button; a Clear, Clear all or
// the last ROI's Delete selected to its section's first control; a removed row to the row now in
// its place; Finish polygon and Discard unfinished to the tool in use; Edit shared calibration to
// the known distance it opens), and the unsaved-changes
// confirmation's "Go to Save", which leads to the Save it names, on its own tab or another.
import { clickFrame, dragFrame, expect, openPage, openTab, waitFor, waitForPaintedFrame } from "../helpers.mjs";
import { expectFocused, recipeMessage, runCommands, waitForText } from "./documents.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";

const syntheticFrame = { width: 1280, height: 720 };
const button = (page, name, scope = page) => scope.getByRole("button", { name, exact: true });

// Enter on the control; `answered` waits for the action's own answer; the focus is then found on
// `focused` (the control itself unless another took its place).
async function enter(page, what, control, answered, focused = control) {
  await waitFor(`${what} to be enabled`, async () => control.isEnabled(), 30000);
  await control.focus();
  await page.keyboard.press("Enter");
  await answered();
  await expectFocused(page, `the focus after ${what}`, focused);
  const onBody = await page.evaluate(() => document.activeElement === document.body);
  expect(!onBody, `${what} leaves the focus on a control`);
}

const textIs = (what, locator, test, timeoutMs) => () => waitForText(what, locator, test, timeoutMs);

export const keyboardJourneys = {
  "keyboard-actions": {
    needs: [...cameraCommands, ...runCommands, "stop_camera", "use_synthetic_source", "start_batch", "end_batch", "run_auto_measurement",
      "save_project", "export_job_report", "preview_recipe_execution"],
    async run({ page, url, step }) {
      await openPage(page, url);
      await waitForPaintedFrame(page);
      const detail = page.getByTestId("camera-detail");
      const connect = page.locator('[data-focus-name="camera-connect"]');
      await openTab(page, "Camera");
      await enter(page, "Discover", button(page, "Discover"), textIs("the cameras", detail, (t) => t.startsWith("Cameras ready: 1")));
      await enter(page, "Connect", connect, textIs("the connection", detail, (t) => t.startsWith("Connected · "), 20000));
      const refresh = page.locator(".control-section .section-heading").getByRole("button", { name: "Refresh", exact: true });
      await enter(page, "the controls' Refresh", refresh, () => page.getByRole("button", { name: "Image post-processing controls" }).waitFor());
      await enter(page, "Return to synthetic source", button(page, "Return to synthetic source"), textIs("the synthetic source", detail, (t) => t === "Synthetic source active."), connect);
      await enter(page, "Connect again", connect, textIs("the connection", detail, (t) => t.startsWith("Connected · "), 20000));
      await enter(page, "Disconnect", connect, textIs("the stopped camera", detail, (t) => t === "Native camera stopped."));
      await waitForPaintedFrame(page);

      await openTab(page, "Inspect");
      const toggle = page.locator(".workspace-actions button").filter({ has: page.locator(".pause-icon, .play-icon") });
      await enter(page, "Pause preview", toggle, () => toggle.locator(".play-icon").waitFor());
      await enter(page, "Resume preview", toggle, () => toggle.locator(".pause-icon").waitFor());
      await waitForPaintedFrame(page);
      await dragFrame(page, syntheticFrame, { x: 200, y: 200 }, { x: 500, y: 420 });
      const snapshot = page.locator(".snapshot-message");
      await enter(page, "Capture reference", button(page, "Capture reference"), textIs("the reference", snapshot, (t) => t.startsWith("Reference captured · ")));
      const inspect = page.locator(".workspace-actions").getByRole("button", { name: "Run inspection", exact: true });
      await enter(page, "Run inspection", inspect, () => page.locator(".inspection-dashboard.ok, .inspection-dashboard.ng").waitFor());
      await enter(page, "Save frame", button(page, "Save frame"), textIs("the saved frame", snapshot, (t) => t.startsWith("Saved ")));

      await openTab(page, "Auto Measure");
      await button(page, "+ Width").click();
      await dragFrame(page, syntheticFrame, { x: 150, y: 300 }, { x: 700, y: 420 });
      const autoMessage = page.getByTestId("auto-message");
      await waitForText("the width tool", autoMessage, (t) => t.startsWith("Auto Measure 1 created with a "));
      const before = await autoMessage.innerText();
      await enter(page, "Run all", button(page, "Run all"), textIs("the automatic run", autoMessage, (t) => t !== before && !t.endsWith("…"), 20000));

      await openTab(page, "Recipe");
      await page.getByLabel("RECIPE NAME").fill("Keyboard line");
      const recipe = page.locator(".recipe-section");
      await enter(page, "the recipe's Save", button(page, "Save", recipe), textIs("the saved recipe", recipeMessage(page), (t) => t.startsWith("Saved new recipe")));
      await enter(page, "Check setup", button(page, "Check setup", recipe), textIs("the setup check", recipeMessage(page), (t) => t.startsWith("Setup check: ")));
      await enter(page, "Preview steps", button(page, "Preview steps", recipe), textIs("the preview", recipeMessage(page), (t) => t.startsWith("Execution preview: ")));

      await openTab(page, "Project");
      await page.getByLabel("PROJECT NAME").fill("Keyboard bench");
      const project = page.locator(".project-section");
      await enter(page, "the project's Save", button(page, "Save", project), textIs("the saved project", project.locator(".panel-message"), (t) => t === "Saved project · revision 1."));

      await openTab(page, "Run");
      const workflow = page.locator(".workflow-message");
      const batch = page.locator(".batch-message");
      const run = button(page, "Run current recipe");
      const ran = textIs("the run", workflow, (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
      await enter(page, "Refresh readiness", button(page, "Refresh readiness"), textIs("the readiness", workflow, (t) => t.includes(" · ")));
      await enter(page, "Run current recipe", run, ran);
      await enter(page, "Export Job Report", button(page, "Export Job Report"), textIs("the job report", page.locator(".job-report-card .panel-message"), (t) => t.startsWith("Unified Job Report exported · "), 30000));
      const start = button(page, "Start batch");
      const end = button(page, "End batch");
      await enter(page, "Start batch", start, textIs("the started batch", batch, (t) => t.endsWith(" is active.")), end);
      await enter(page, "Run current recipe in the Batch", run, ran);
      await step("batch");

      await openTab(page, "Recipe");
      await enter(page, "Go to Run · End batch", page.locator(".recipe-section .batch-end-button"), () => page.locator(".workflow-section").waitFor(), end);
      await enter(page, "End batch", end, textIs("the ended batch", batch, (t) => / completed with [\d.]+% pass rate\.$/.test(t)), start);
      await step("ended");

      // The unsaved-changes confirmation's Go to Save: on the recipe tab, then from the project tab.
      await openTab(page, "Recipe");
      await page.getByLabel("DESCRIPTION").fill("Keyboard changes");
      const recipeSave = button(page, "Save", recipe);
      const goToSave = button(page, "Go to Save");
      const dialogGone = () => waitFor("the confirmation to close", async () => (await page.locator("dialog[open]").count()) === 0);
      await enter(page, "New with unsaved changes", button(page, "New", recipe), () => goToSave.waitFor(), button(page, "Cancel"));
      await enter(page, "Go to Save on the recipe tab", goToSave, dialogGone, recipeSave);
      await openTab(page, "Project");
      await enter(page, "the project's New with the recipe unsaved", button(page, "New", project), () => goToSave.waitFor(), button(page, "Cancel"));
      await enter(page, "Go to Save from the project tab", goToSave, () => recipe.waitFor(), recipeSave);
      await step("go-to-save");

      // The inspect tab's own actions.
      await openTab(page, "Inspect");
      const roiSection = page.locator(".roi-section");
      const addRoi = roiSection.locator(".roi-add-button");
      const roiCount = roiSection.locator(".section-heading .reference-state");
      await enter(page, "Clear of the reference", button(page, "Clear", page.locator(".reference-section")), textIs("the cleared reference", snapshot, (t) => t === "Reference cleared from the workspace."), page.getByLabel("DIFFERENCE %"));
      await enter(page, "Delete selected on the last ROI", button(page, "Delete selected", roiSection), textIs("no ROI", roiCount, (t) => t === "0 ROIS"), addRoi);
      await enter(page, "Create ROI from coordinates", button(page, "Create ROI from coordinates", roiSection), textIs("one ROI", roiCount, (t) => t === "1 ROI"), button(page, "Apply ROI coordinates", roiSection));
      await enter(page, "Clear all of the ROIs", button(page, "Clear all", roiSection), textIs("no ROI", roiCount, (t) => t === "0 ROIS"), addRoi);

      // The measure tab's own actions.
      await openTab(page, "Measure");
      const measureMessage = page.getByTestId("measurement-message");
      const measured = (label) => textIs(`${label} measured`, measureMessage, (t) => t.startsWith(`${label} added · `), 15000);
      const fromCoordinates = button(page, "Measure from coordinates");
      const removes = page.locator(".measurement-result-list").getByRole("button", { name: "Remove", exact: true });
      const calibrateTool = button(page, "Calibration tool");
      const lineTool = button(page, "Line tool");
      await enter(page, "the Calibrate tool", calibrateTool, () => calibrateTool.and(page.locator(".is-active")).waitFor());
      await enter(page, "Measure from coordinates with Calibrate", fromCoordinates, textIs("the calibration", measureMessage, (t) => t.startsWith("Calibrated · "), 15000));
      await enter(page, "the Line tool", lineTool, () => lineTool.and(page.locator(".is-active")).waitFor());
      await enter(page, "Measure from coordinates", fromCoordinates, measured("Line 1"));
      await enter(page, "Measure from coordinates again", fromCoordinates, measured("Line 2"));
      await enter(page, "Remove of the first row", removes.first(), textIs("the removed row", measureMessage, (t) => t === "Measurement removed."), removes.first());
      await enter(page, "Clear all of the measurements", button(page, "Clear all", page.locator(".measurement-section")), textIs("no measurement", measureMessage, (t) => t === "All manual measurements cleared."), calibrateTool);
      // Finish polygon and Discard unfinished end their input: the tool in use takes the focus.
      const polygonTool = button(page, "Polygon tool");
      await enter(page, "the Polygon tool", polygonTool, () => polygonTool.and(page.locator(".is-active")).waitFor());
      for (const [x, y] of [[300, 200], [600, 220], [450, 480]]) await clickFrame(page, syntheticFrame, x, y);
      await enter(page, "Finish polygon", button(page, "Finish polygon"), measured("Polygon 1"), polygonTool);
      await enter(page, "the Line tool again", lineTool, () => lineTool.and(page.locator(".is-active")).waitFor());
      await clickFrame(page, syntheticFrame, 300, 300);
      await enter(page, "Discard unfinished line", button(page, "Discard unfinished line"), textIs("the discarded point", measureMessage, (t) => t === "Measurement input cancelled."), lineTool);
      await enter(page, "Clear calibration & measurements", button(page, "Clear calibration and measurements"), textIs("the cleared calibration", measureMessage, (t) => t.startsWith("Shared calibration cleared")), calibrateTool);

      // The auto measure tab's own actions.
      await openTab(page, "Auto Measure");
      const firstAdd = button(page, "+ Edge Distance");
      const pendingCancel = page.locator(".auto-pending-tool").getByRole("button", { name: "Cancel", exact: true });
      const said = (what, test) => textIs(what, autoMessage, test);
      await enter(page, "+ Gap", button(page, "+ Gap"), said("the pending Gap", (t) => t.startsWith("Gap selected. ")), pendingCancel);
      await enter(page, "Cancel of the pending tool", pendingCancel, said("the cancelled tool", (t) => t === "New automatic tool cancelled."), firstAdd);
      await enter(page, "+ Gap again", button(page, "+ Gap"), said("the pending Gap", (t) => t.startsWith("Gap selected. ")), pendingCancel);
      const created = page.locator(".auto-tool-list .is-current");
      await enter(page, "Apply Search ROI coordinates", button(page, "Apply Search ROI coordinates"), said("the created tool", (t) => t.startsWith("Auto Measure 2 created with a ")), created);
      const deleteTool = button(page, "Delete tool & ROI");
      await enter(page, "Delete tool & ROI with another tool left", deleteTool, said("the removed tool", (t) => t === "Automatic measurement tool removed."), deleteTool);
      await enter(page, "Set shared calibration", button(page, "Set shared calibration"), () => page.locator(".measurement-section").waitFor(), page.getByLabel("KNOWN DISTANCE MM", { exact: true }));
      await openTab(page, "Auto Measure");
      await enter(page, "Delete all tools", button(page, "Delete all tools"), said("no tool", (t) => t === "All automatic tools and Search ROIs deleted."), firstAdd);
      await step("panels");
    },
  },
};
