// The recipe and project tabs and the run station on the fake camera: save, revise and reload a
// recipe; the replace question; a project saved, renamed and reloaded; a workflow run
// and the stale result after an edit.
import { connectFakeCamera, dragFrame, expect, openPage, openTab, waitFor, waitForPaintedFrame } from "../helpers.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";

const recipeCommands = [...cameraCommands, "list_recipes", "load_recipe", "save_recipe", "open_recipe_folder", "validate_recipe_setup", "preview_recipe_execution"];
const importCommands = ["recipe_file_picker_root", "import_recipe_file"];
const projectCommands = [...cameraCommands, "list_projects", "load_project", "save_project", "project_file_picker_root", "import_project_file"];
const runCommands = [...recipeCommands, "capture_reference", "get_workflow_overview", "list_workflow_run_history", "get_batch_workspace", "run_workflow", "acknowledge_workflow_operation"];

const recipeMessage = (page) => page.locator(".recipe-section .panel-message");
const projectMessage = (page) => page.locator(".project-section .panel-message");
const modeLine = (page) => page.locator(".workspace-mode-state");

async function waitForText(what, locator, test, timeoutMs = 20000) {
  return waitFor(what, async () => {
    const text = await locator.innerText();
    return test(text) && text;
  }, timeoutMs);
}

async function drawRoi(page, from = { x: 100, y: 100 }, to = { x: 260, y: 220 }) {
  await openTab(page, "Inspect");
  await dragFrame(page, fakeFrame, from, to);
}

async function saveRecipe(page, name) {
  await openTab(page, "Recipe");
  if (name) await page.getByLabel("RECIPE NAME").fill(name);
  await page.locator(".recipe-section").getByRole("button", { name: "Save", exact: true }).click();
  return waitForText("the saved recipe", recipeMessage(page), (t) => t.startsWith("Saved "));
}

export const documentJourneys = {
  recipe: {
    pending: true,
    needs: [...recipeCommands, ...importCommands],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      const first = await saveRecipe(page, "Line A");
      expect(first === "Saved new recipe · inspection · revision 1.", `the first save makes revision 1 (got "${first}")`);
      await waitFor("REV 1 on the mode line", async () => (await modeLine(page).innerText()).includes("REV 1"));
      expect(!(await modeLine(page).innerText()).includes("UNSAVED CHANGES"), "nothing is unsaved right after the save");
      await step("saved");

      await drawRoi(page, { x: 300, y: 200 }, { x: 420, y: 300 });
      await waitFor("the unsaved mark", async () => (await modeLine(page).innerText()).includes("UNSAVED CHANGES"));
      const second = await saveRecipe(page);
      expect(second === "Saved recipe · inspection · revision 2.", `the second save makes revision 2 (got "${second}")`);

      await page.getByRole("button", { name: "Check setup" }).click();
      await waitForText("the setup check", recipeMessage(page), (t) => t.startsWith("Setup check: "));
      await page.getByRole("button", { name: "Preview steps" }).click();
      await waitForText("the execution preview", recipeMessage(page), (t) => t.startsWith("Execution preview: "));
      await step("checked");

      // The core keeps its camera across a page reload: the page takes it up as it runs.
      await page.reload();
      await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
      await waitForPaintedFrame(page);
      await openTab(page, "Recipe");
      await page.locator(".recipe-library").getByRole("button", { name: /Line A/ }).click();
      await waitForText("the library load", recipeMessage(page), (t) => t.startsWith("Loaded inspection recipe revision 2."));
      await waitFor("REV 2 on the mode line", async () => (await modeLine(page).innerText()).includes("REV 2"));

      await drawRoi(page, { x: 40, y: 40 }, { x: 120, y: 120 });
      await openTab(page, "Recipe");
      await page.locator(".recipe-library").getByRole("button", { name: /Line A/ }).click();
      const dialog = page.getByRole("dialog", { name: "Replace the current setup?" });
      await dialog.waitFor();
      await step("replace-question");
      await dialog.getByRole("button", { name: "Cancel" }).click();

    },
  },

  project: {
    pending: true,
    needs: projectCommands,
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await openTab(page, "Project");
      await page.getByLabel("PROJECT NAME").fill("Bench 1");
      const save = page.locator(".project-section").getByRole("button", { name: "Save", exact: true });
      await save.click();
      await waitForText("the first project save", projectMessage(page), (t) => t === "Saved project · revision 1.");
      await page.getByLabel("PROJECT NAME").fill("Bench 1 renamed");
      await save.click();
      await waitForText("the renamed project save", projectMessage(page), (t) => t === "Saved project · revision 2.");
      await step("renamed");
      await page.locator(".project-section").getByRole("button", { name: "New", exact: true }).click();
      await waitForText("the new draft", projectMessage(page), (t) => t.startsWith("New project draft."));
      // New keeps the ROI but no longer names a stored project, so loading one asks first.
      await page.locator(".project-library").getByRole("button", { name: /Bench 1 renamed/ }).click();
      const dialog = page.getByRole("dialog", { name: "Replace the current setup?" });
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      await waitForText("the project load", projectMessage(page), (t) => t === "Loaded revision 2. Workspace settings applied.");
      const entries = await page.locator(".project-library .library-entry").count();
      expect(entries === 1, `renaming kept one project (found ${entries})`);
      await step("loaded");
    },
  },

  run: {
    pending: true,
    needs: runCommands,
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      // An inspection recipe needs its reference before the station will run it.
      await page.getByRole("button", { name: "Capture reference" }).click();
      await waitForText("the reference receipt", page.locator(".snapshot-message"), (t) => t.startsWith("Reference captured · "));
      await saveRecipe(page, "Run line");
      await openTab(page, "Run");
      const run = page.getByRole("button", { name: "Run current recipe" });
      await waitFor("the run button", async () => run.isEnabled(), 20000);
      await run.click();
      const message = page.locator(".workflow-message");
      await waitForText("the workflow result", message, (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
      await step("ran");
      await drawRoi(page, { x: 300, y: 200 }, { x: 420, y: 300 });
      await openTab(page, "Run");
      await waitFor("the stale mark", async () => (await modeLine(page).innerText()).includes("RESULT STALE"));
      expect(await page.getByRole("button", { name: "Export Job Report" }).isDisabled(), "the job report waits for a current result");
      await step("stale");
    },
  },
};
