// The recipe and project tabs and the run station on the fake camera: a mixed recipe saved,
// revised and reloaded; the replace question; import of a stored and of a damaged file; two pages
// saving one revision; a recipe of another frame size previewed only; a project saved, renamed,
// reloaded and imported; a workflow run with its tools' lines and the stale result after an edit.
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { canvasCount, connectFakeCamera, dragFrame, expect, openPage, openTab, waitFor, waitForPaintedFrame } from "../helpers.mjs";
import { addWidthTool, judgeInPixels } from "./auto.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";
import { calibrateTwentyMillimetres } from "./measure.mjs";

const recipeCommands = [...cameraCommands, "calibrate_measurement", "evaluate_manual_measurement", "preview_auto_measurement_edge", "list_recipes", "load_recipe", "save_recipe", "open_recipe_folder", "validate_recipe_setup", "preview_recipe_execution"];
const importCommands = ["recipe_file_picker_root", "import_recipe_file"];
const projectCommands = [...cameraCommands, "list_projects", "load_project", "save_project", "project_file_picker_root", "import_project_file"];
export const runCommands = [...recipeCommands, "capture_reference", "get_workflow_overview", "list_workflow_run_history", "get_batch_workspace", "run_workflow", "acknowledge_workflow_operation"];

export const recipeMessage = (page) => page.locator(".recipe-section .panel-message");
const projectMessage = (page) => page.locator(".project-section .panel-message");
export const modeLine = (page) => page.locator(".workspace-mode-state");

// The workspace heading names the loaded document, or the tab's own title without one.
export async function expectTitle(page, title) {
  await waitForText(`the title "${title}"`, page.locator(".workspace-heading h1"), (t) => t === title);
}

// The inspector is one scroller for every tab: left at its bottom, the next tab still opens at its top.
export async function openTabFromTop(page, name) {
  const inspector = page.locator(".inspector");
  const left = await inspector.evaluate((e) => {
    e.scrollTop = e.scrollHeight;
    return e.scrollTop;
  });
  expect(left > 0, "the inspector was scrolled before the tab change");
  await openTab(page, name);
  const top = await inspector.evaluate((e) => e.scrollTop);
  expect(top === 0, `the ${name} inspector opens at its top (scrollTop ${top})`);
}

export async function waitForText(what, locator, test, timeoutMs = 20000) {
  let seen = "";
  try {
    return await waitFor(what, async () => {
      seen = await locator.innerText();
      return test(seen) && seen;
    }, timeoutMs);
  } catch (error) {
    throw new Error(`${error.message}; the text read "${seen}"`);
  }
}

// The control that began an operation has the focus again: the one given, not the body.
export async function expectFocused(page, what, locator) {
  let focused = "";
  try {
    await waitFor(what, async () => {
      if (await locator.evaluate((e) => e === document.activeElement)) return true;
      focused = await page.evaluate(() => (document.activeElement === document.body ? "the body" : (document.activeElement?.outerHTML ?? "nothing").slice(0, 120)));
      return false;
    });
  } catch (error) {
    throw new Error(`${error.message}; the focus was on ${focused}`);
  }
}

export async function drawRoi(page, from = { x: 100, y: 100 }, to = { x: 260, y: 220 }, frame = fakeFrame) {
  await openTab(page, "Inspect");
  await dragFrame(page, frame, from, to);
}

// An inspection recipe needs its reference before the station will run it.
export async function captureReference(page) {
  await openTab(page, "Inspect");
  await page.getByRole("button", { name: "Capture reference" }).click();
  await waitForText("the reference receipt", page.locator(".snapshot-message"), (t) => t.startsWith("Reference captured · "));
}

export async function saveRecipe(page, name, answered = (t) => t.startsWith("Saved ")) {
  await openTab(page, "Recipe");
  if (name) await page.getByLabel("RECIPE NAME").fill(name);
  await page.locator(".recipe-section").getByRole("button", { name: "Save", exact: true }).click();
  return waitForText("the saved recipe", recipeMessage(page), answered);
}

const importPath = (home, file = "recipe.json") => join(home, "import", file);

// The one document the journey saved, as the library stores it.
function storedFile(home, file) {
  const found = readdirSync(home, { recursive: true }).map(String).filter((f) => basename(f) === file && !f.startsWith("import"));
  expect(found.length === 1, `one stored ${file} under HOME (found ${found.join(", ")})`);
  return join(home, found[0]);
}

export const documentJourneys = {
  recipe: {
    needs: [...recipeCommands, ...importCommands],
    env: (home) => ({ KESTRUM_OPEN_DIALOG_ANSWER: importPath(home) }),
    async run({ page, url, step, home, context }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await openTabFromTop(page, "Measure");
      await calibrateTwentyMillimetres(page);
      await openTab(page, "Auto Measure");
      await addWidthTool(page);
      const first = await saveRecipe(page, "Line A");
      expect(first === "Saved new recipe · mixed · revision 1.", `the first save makes revision 1 of a mixed recipe (got "${first}")`);
      await expectTitle(page, "Line A");
      await waitFor("REV 1 on the mode line", async () => (await modeLine(page).innerText()).includes("REV 1"));
      expect(!(await modeLine(page).innerText()).includes("UNSAVED CHANGES"), "nothing is unsaved right after the save");
      await step("saved");

      await drawRoi(page, { x: 300, y: 200 }, { x: 420, y: 300 });
      await waitFor("the unsaved mark", async () => (await modeLine(page).innerText()).includes("UNSAVED CHANGES"));
      const second = await saveRecipe(page);
      expect(second === "Saved recipe · mixed · revision 2.", `the second save makes revision 2 (got "${second}")`);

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
      await expectTitle(page, "Recipe Setup");
      await page.locator(".recipe-library").getByRole("button", { name: /Line A/ }).click();
      await waitForText("the library load", recipeMessage(page), (t) => t.startsWith("Loaded mixed recipe revision 2."));
      await expectTitle(page, "Line A");
      await waitFor("REV 2 on the mode line", async () => (await modeLine(page).innerText()).includes("REV 2"));

      await drawRoi(page, { x: 40, y: 40 }, { x: 120, y: 120 });
      await openTab(page, "Recipe");
      const libraryEntry = page.locator(".recipe-library").getByRole("button", { name: /Line A/ });
      await libraryEntry.click();
      const dialog = page.getByRole("dialog", { name: "Replace the current setup?" });
      await dialog.waitFor();
      await step("replace-question");
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await expectFocused(page, "the focus back on the library entry after Cancel", libraryEntry);

      // Import: the open dialog answers a copy of the stored file, then a damaged one.
      mkdirSync(dirname(importPath(home)), { recursive: true });
      copyFileSync(storedFile(home, "recipe.json"), importPath(home));
      const loadRecipe = page.locator(".recipe-section").getByRole("button", { name: "Load recipe…", exact: true });
      await loadRecipe.click();
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      await waitForText("the imported file", recipeMessage(page), (t) => t === "Loaded recipe file · Line A.");
      await expectTitle(page, "Line A");
      // The question's button is gone with the question: the load gives the focus back to the
      // button that began it.
      await expectFocused(page, "the focus back on Load recipe… after the replace question", loadRecipe);
      writeFileSync(importPath(home), '{"schemaVersion": 1, "recipeId": ');
      await loadRecipe.click();
      await waitForText(
        "the damaged file",
        recipeMessage(page),
        (t) => t === "Recipe file is damaged or invalid. Choose another saved file or contact support.",
      );
      expect((await modeLine(page).innerText()).includes("REV 2"), "a damaged file changes nothing");
      // The button is disabled while its dialog and import run, and takes the focus back after.
      await expectFocused(page, "the focus back on Load recipe…", loadRecipe);
      await step("imported");

      // Two pages on revision 2: the second save is refused.
      const other = await context.newPage();
      await openPage(other, url);
      await waitForPaintedFrame(other);
      await openTab(other, "Recipe");
      await other.locator(".recipe-library").getByRole("button", { name: /Line A/ }).click();
      await waitForText("the second page's load", recipeMessage(other), (t) => t.startsWith("Loaded mixed recipe revision 2."));
      await drawRoi(page, { x: 420, y: 300 }, { x: 500, y: 380 });
      expect((await saveRecipe(page)) === "Saved recipe · mixed · revision 3.", "the first page saves revision 3");
      await drawRoi(other, { x: 40, y: 300 }, { x: 120, y: 380 });
      const refused = await saveRecipe(other, undefined, (t) => t.includes(" was changed elsewhere."));
      expect(refused === "Recipe was changed elsewhere. Reload it before saving again.", `the stale page's save is refused (got "${refused}")`);
      await other.close();

      // The recipe was saved on the 640 × 480 camera: on the 1280 × 720 synthetic source it is
      // only previewed, its layers hidden and both sizes named.
      await openTab(page, "Camera");
      await page.getByRole("button", { name: "Return to synthetic source" }).click();
      await page.getByTestId("camera-detail").getByText("Synthetic source active.").waitFor({ timeout: 15000 });
      await openTab(page, "Recipe");
      await page.locator(".recipe-library").getByRole("button", { name: /Line A/ }).click();
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      const previewed = await waitForText("the preview load", recipeMessage(page), (t) => t.startsWith("Loaded revision "));
      expect(
        previewed === "Loaded revision 3, but its 640 × 480 capture does not match the current source. Settings and report identity were not applied.",
        `a recipe of another frame size is only previewed (got "${previewed}")`,
      );
      const sizes = "Read-only · saved Recipe uses 640 × 480; spatial layers are hidden because the current source is 1280 × 720";
      await page.locator(".canvas-hint").getByText(sizes, { exact: true }).waitFor();
      await page.locator(".configuration-layer-controls").getByText(sizes, { exact: true }).waitFor();
      expect((await canvasCount(page, "data-inspection-roi-count")) === "0", "the previewed recipe's ROIs are not drawn over another frame size");
      const roiBox = page.locator(".configuration-layer-controls label").filter({ hasText: "Inspection ROI" });
      expect((await roiBox.locator(".layer-count").innerText()) === "2", "the layer box counts the previewed recipe's two ROIs");
      expect(await page.locator(".recipe-section").getByRole("button", { name: "Save", exact: true }).isDisabled(), "a preview cannot be saved");
      await step("read-only-preview");

      // The workspace differs from the loaded recipe's frame size, so New asks first; then no
      // recipe is loaded and the tab has its own title again.
      await page.locator(".recipe-section").getByRole("button", { name: "New", exact: true }).click();
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      await waitForText("the new recipe draft", recipeMessage(page), (t) => t.startsWith("New setup draft."));
      await expectTitle(page, "Recipe Setup");

    },
  },

  project: {
    needs: projectCommands,
    env: (home) => ({ KESTRUM_OPEN_DIALOG_ANSWER: importPath(home, "project.json") }),
    async run({ page, url, step, home }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await openTab(page, "Project");
      await page.getByLabel("PROJECT NAME").fill("Bench 1");
      const save = page.locator(".project-section").getByRole("button", { name: "Save", exact: true });
      await save.click();
      await waitForText("the first project save", projectMessage(page), (t) => t === "Saved project · revision 1.");
      await expectTitle(page, "Bench 1");
      // A name being typed is no document yet.
      await page.getByLabel("PROJECT NAME").fill("Bench 1 renamed");
      await expectTitle(page, "Bench 1");
      await save.click();
      await waitForText("the renamed project save", projectMessage(page), (t) => t === "Saved project · revision 2.");
      await expectTitle(page, "Bench 1 renamed");
      await step("renamed");
      const newDraft = page.locator(".project-section").getByRole("button", { name: "New", exact: true });
      await newDraft.click();
      await waitForText("the new draft", projectMessage(page), (t) => t.startsWith("New project draft."));
      await expectTitle(page, "Project Workspace");
      // New keeps the ROI but no longer names a stored project, so loading one asks first.
      await page.locator(".project-library").getByRole("button", { name: /Bench 1 renamed/ }).click();
      const dialog = page.getByRole("dialog", { name: "Replace the current setup?" });
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      await waitForText("the project load", projectMessage(page), (t) => t === "Loaded revision 2. Workspace settings applied.");
      await expectTitle(page, "Bench 1 renamed");
      const entries = await page.locator(".project-library .library-entry").count();
      expect(entries === 1, `renaming kept one project (found ${entries})`);
      await step("loaded");

      mkdirSync(dirname(importPath(home, "project.json")), { recursive: true });
      copyFileSync(storedFile(home, "project.json"), importPath(home, "project.json"));
      // From a new draft again, so that the title can only come from the imported file.
      await newDraft.click();
      await expectTitle(page, "Project Workspace");
      const loadProject = page.locator(".project-section").getByRole("button", { name: "Load project…", exact: true });
      await loadProject.click();
      await dialog.getByRole("button", { name: "Replace without saving", exact: true }).click();
      await waitForText("the imported project", projectMessage(page), (t) => t === "Loaded project file · Bench 1 renamed.");
      await expectTitle(page, "Bench 1 renamed");
      await expectFocused(page, "the focus back on Load project… after the replace question", loadProject);
    },
  },

  run: {
    needs: runCommands,
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await captureReference(page);
      // Two automatic tools: the width judged against a pixel band, the disc only measured.
      await openTab(page, "Auto Measure");
      await addWidthTool(page);
      await judgeInPixels(page, 200, 2);
      await page.getByRole("button", { name: "+ Circle Diameter" }).click();
      await dragFrame(page, fakeFrame, { x: 390, y: 150 }, { x: 570, y: 330 });
      await waitForText("the circle tool", page.getByTestId("auto-message"), (t) => t.startsWith("Auto Measure 2 created with a "));
      await saveRecipe(page, "Run line");
      await openTab(page, "Run");
      await expectTitle(page, "Run line");
      const run = page.getByRole("button", { name: "Run current recipe" });
      await waitFor("the run button", async () => run.isEnabled(), 20000);
      await run.click();
      const message = page.locator(".workflow-message");
      await waitForText("the workflow result", message, (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
      // Each tool's line on the run card: its quality, the band and verdict of the judged value
      // (or that it only measures), confidence and trust; in Chinese throughout.
      const toolLines = [
        [/^QUALITY [A-Z]+ \d\.\d\d · Width 198\.000…202\.000 px OK · CONFIDENCE [A-Z ]+ · TRUST [A-Z ]+$/, /^QUALITY [A-Z]+ \d\.\d\d · MEASURE ONLY · CONFIDENCE [A-Z ]+ · TRUST [A-Z ]+$/],
        [/^质量 \S+ \d\.\d\d · 宽度 198\.000…202\.000 px 合格 · 置信度 \S+ · 可信度 \S+$/, /^质量 \S+ \d\.\d\d · 仅测量 · 置信度 \S+ · 可信度 \S+$/],
      ];
      for (const [locale, [judged, measured]] of [["en", toolLines[0]], ["zh-CN", toolLines[1]]]) {
        await page.locator(".language-control").selectOption(locale);
        const lines = await page.locator(".workflow-tool-line").allInnerTexts();
        expect(lines.length === 2 && judged.test(lines[0]) && measured.test(lines[1]), `the run card's tool lines in ${locale} (got ${JSON.stringify(lines)})`);
      }
      await page.locator(".language-control").selectOption("en");
      await step("ran");
      await drawRoi(page, { x: 300, y: 200 }, { x: 420, y: 300 });
      await openTabFromTop(page, "Run");
      await waitFor("the stale mark", async () => (await modeLine(page).innerText()).includes("RESULT STALE"));
      expect(await page.getByRole("button", { name: "Export Job Report" }).isDisabled(), "the job report waits for a current result");
      await step("stale");
    },
  },
};
