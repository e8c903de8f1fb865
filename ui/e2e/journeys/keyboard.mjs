// Every action of every tab started with Enter from its control: when it ends, the focus is on
// that control again, or on the one that took its place (Start batch gives way to End batch, and
// End batch to Start batch; "Return to synthetic source" to Connect; "Go to Run · End batch" leads
// to End batch), never on the page's body, so that Enter can be pressed again for the next part.
import { dragFrame, expect, openPage, openTab, waitFor, waitForPaintedFrame } from "../helpers.mjs";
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
    },
  },
};
