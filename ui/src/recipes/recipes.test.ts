import { describe, expect, it } from "vitest";
import { showMessage } from "../i18n/messages";
import { defaultReportDefinition } from "../kit/defaults";
import { createAutoTool } from "../auto/autoTools";
import { settle } from "../testing/gatewayDouble";
import { createLibraryHarness } from "../testing/libraryHarness";
import { emptyWorkspace, roi, storedRecipe } from "../testing/libraryRecords";
import { libraryEntryDisabled, recipeDraftFromWorkspace, workspaceRecipeEnvelope } from "./recipeRules";
import { translateValidationIssue } from "../kit/recipeFacts";
import { diagnosticLine } from "./diagnosticLine";

const frame = { width: 1280, height: 720 };
const tool = createAutoTool("gap", []);
const measurement = { id: "m1", label: "Line", geometry: { type: "line" as const, point1: { x: 0, y: 0 }, point2: { x: 5, y: 0 } } };
const reference = { id: "ref", createdAtMs: 1, cameraName: "", requestedResolution: "1280 x 720", frameSize: frame, rawImageRelativePath: "a.jpg", rawImageSha256: "", annotatedImageRelativePath: null, metadataRelativePath: null, rois: [] };

describe("recipe draft of the workspace", () => {
  it.each([
    ["nothing set up", {}, "draft", ["capture", "report"], false, false],
    ["a ROI", { rois: [roi("r1")] }, "inspection", ["capture", "inspect", "report"], true, false],
    ["only a reference", { reference }, "inspection", ["capture", "inspect", "report"], true, false],
    ["a manual measurement", { manualMeasurements: [measurement] }, "measurement", ["capture", "measure", "report"], false, true],
    ["an automatic tool", { autoTools: [tool] }, "measurement", ["capture", "measure", "report"], false, false],
    ["ROI and tool", { rois: [roi("r1")], autoTools: [tool] }, "mixed", ["capture", "inspect", "measure", "report"], true, false],
    ["report switched off", { rois: [roi("r1")], reportDefinition: { ...defaultReportDefinition, enabled: false } }, "inspection", ["capture", "inspect"], true, false],
  ])("%s", (_name, setup, mode, steps, inspectionEnabled, manualEnabled) => {
    const draft = recipeDraftFromWorkspace({ ...emptyWorkspace(setup), frameSize: frame });
    expect(draft.mode).toBe(mode);
    expect(draft.workflowSteps).toEqual(steps);
    expect(draft.inspection.enabled).toBe(inspectionEnabled);
    expect(draft.manualMeasurement.enabled).toBe(manualEnabled);
    expect(draft.capture).toEqual({ enabled: true, requestedResolution: "1280 x 720", frameSize: frame });
  });

  it("is sent only with a status and a name, as the loaded document or a workspace document", () => {
    const status = { appVersion: "1.0.4", frameSource: "synthetic", frameWidth: 1280, frameHeight: 720, targetFps: 30 };
    expect(workspaceRecipeEnvelope(null, emptyWorkspace({ recipeName: "A" }), null)).toBeNull();
    expect(workspaceRecipeEnvelope(status, emptyWorkspace({ recipeName: "   " }), null)).toBeNull();
    expect(workspaceRecipeEnvelope(status, emptyWorkspace({ recipeName: "A" }), null)).toMatchObject({
      schemaVersion: 1,
      recipeId: "workspace-draft",
      revision: 0,
      createdAtMs: 0,
      updatedAtMs: 0,
      softwareVersion: "1.0.4",
    });
    const loaded = storedRecipe({ revision: 4 });
    const sent = workspaceRecipeEnvelope(status, emptyWorkspace({ recipeName: "B" }), loaded);
    expect(sent).toMatchObject({ recipeId: "line-a", revision: 4, createdAtMs: 1, draft: { name: "B" } });
  });
});

describe("validation issue texts", () => {
  it.each([
    [
      "capture_frame_mismatch",
      "Current frame 1280 × 720 differs from recipe capture 640 × 480.",
      "当前画面 1280 × 720 与配方采集尺寸 640 × 480 不同。",
    ],
    ["auto_search_roi_missing", "Auto Measurement tool 'Gap 1' has no enabled Search ROI.", "Gap 1"],
    ["calibration_required_for_tolerance", "Tool 'Gap' can measure pixels, but millimeter tolerance will be Not evaluated without calibration.", "Gap"],
  ])("%s is filled from its message", (code, message, expected) => {
    const shown = showMessage("zh-CN", translateValidationIssue({ code, message }));
    expect(shown).toContain(expected);
    expect(shown).not.toBe(message);
    expect(showMessage("en", translateValidationIssue({ code, message }))).toBe(message);
  });

  it("translates the quality word and the reason of a calibration issue on their own", () => {
    const text = translateValidationIssue({ code: "calibration_quality_check", message: "Calibration quality is poor: Not evaluated" });
    expect(showMessage("en", text)).toBe("Calibration quality is POOR: Not evaluated");
    expect(showMessage("zh-CN", text).startsWith("标定质量为")).toBe(true);
  });

  it("keeps a message whose shape does not match, and a tool code without a tool name", () => {
    expect(translateValidationIssue({ code: "capture_frame_mismatch", message: "Frame differs." })).toBe("Frame differs.");
    expect(translateValidationIssue({ code: "auto_search_roi_missing", message: "No Search ROI." })).toBe("No Search ROI.");
    expect(translateValidationIssue({ code: "something_else", message: "Tool 'A' is odd." })).toBe("Tool 'A' is odd.");
  });
});

async function loadedHarness(recipe = storedRecipe()) {
  const h = createLibraryHarness();
  const load = h.recipe.actions.loadRecipe(recipe.recipeId);
  h.double.take("load_recipe").resolve(recipe);
  await settle();
  h.double.take("list_recipes").resolve([]);
  await load;
  return h;
}

describe("diagnostics lines", () => {
  it.each([
    // A line the catalogue lacks stays whole as the core wrote it, also where its reason is a
    // catalogue text of its own.
    ["Calibration quality: Good - Calibration line length is good.", "Calibration quality: Good - Calibration line length is good."],
    [
      "Auto calibration: Gap 1 | Available | quality Good - Calibration line length is good.",
      "Auto calibration: Gap 1 | Available | quality Good - Calibration line length is good.",
    ],
    ["Width tolerance: Gap 1 | Not set", "Width tolerance: Gap 1 | Not set"],
    ["Capture source and frame size are ready.", "采集来源和画面尺寸已就绪。"],
    // The execution summary indents a step's details; the text after the indent is looked up.
    [
      "   Manual measurement definitions are stored, but Run Workflow does not replay manual pointer input.",
      "   已保存手动测量定义，但运行工作流不会重放手动指针输入。",
    ],
    ["   Calibration: Available | quality Good - Calibration line length is good.", "   Calibration: Available | quality Good - Calibration line length is good."],
  ])("%s", (line, chinese) => {
    expect(showMessage("zh-CN", diagnosticLine(line))).toBe(chinese);
    expect(showMessage("en", diagnosticLine(line))).toBe(line);
  });

});

describe("saving a recipe", () => {
  it("after a load or a save of the unchanged setup nothing reads as unsaved, though the core reordered members", async () => {
    const h = await loadedHarness();
    expect(h.recipe.store.getState().loaded?.revision).toBe(1);
    expect(h.recipe.actions.unsaved()).toBe(false);
    const save = h.recipe.actions.save();
    await settle();
    const sent = h.double.take("save_recipe");
    expect(sent.args.request).toMatchObject({ recipeId: "line-a", expectedRevision: 1 });
    sent.resolve(storedRecipe({ revision: 2 }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await save;
    expect(h.text(h.recipe.store.getState().message)).toBe("Saved recipe · inspection · revision 2.");
    expect(h.recipe.actions.unsaved()).toBe(false);
    h.edit({ rois: [roi("r1", 140)] });
    expect(h.recipe.actions.unsaved()).toBe(true);
  });

  it("a renamed loaded recipe is saved as a new one", async () => {
    const h = await loadedHarness();
    h.recipe.actions.editFields({ name: "Line B" });
    const save = h.recipe.actions.save();
    await settle();
    const sent = h.double.take("save_recipe");
    expect(sent.args.request).toMatchObject({ recipeId: null, expectedRevision: null, draft: { name: "Line B" } });
    expect(h.text(h.recipe.store.getState().message)).toBe("Saving a new recipe…");
    sent.resolve(storedRecipe({ recipeId: "line-b", name: "Line B" }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await save;
    expect(h.text(h.recipe.store.getState().message)).toBe("Saved new recipe · inspection · revision 1.");
  });

  it("an answer that arrives after New stays out of the workspace", async () => {
    const h = createLibraryHarness({ rois: [roi("r1")] });
    h.recipe.actions.editFields({ name: "Line A" });
    const save = h.recipe.actions.save();
    await settle();
    h.recipe.actions.newRecipe();
    h.double.take("save_recipe").resolve(storedRecipe());
    await save;
    const s = h.recipe.store.getState();
    expect(s.loaded).toBeNull();
    expect(s.name).toBe("");
    expect(h.text(s.message)).toBe("New setup draft. Capture size, ROI, and the current inspection rule will be saved.");
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
  });

  it("an edit made while the save was on its way stays, shown as unsaved", async () => {
    const h = await loadedHarness();
    const save = h.recipe.actions.save();
    await settle();
    h.edit({ rois: [roi("r1", 300)] });
    h.double.take("save_recipe").resolve(storedRecipe({ revision: 2 }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await save;
    expect(h.recipe.store.getState().loaded?.revision).toBe(2);
    expect(h.workspace().rois[0].rect.x).toBe(300);
    expect(h.recipe.actions.unsaved()).toBe(true);
  });

  it.each([
    ["a blank name", "   ", null, "Enter a recipe name before saving."],
    ["a pending run of the loaded recipe", "Line A", "pending", "Recover the pending Workflow result before saving this Recipe. Open Run and choose Recover pending run; recovery never starts a new inspection."],
    ["an unreadable pending store", "Line A", "fails", "Workflow retry storage is unavailable. No physical run was started."],
  ])("is refused before any call with %s", async (_case, name, pending, message) => {
    const h = pending ? await loadedHarness() : createLibraryHarness();
    if (pending === "pending") h.shell.pending = "0b9c4f9e-2f6e-4c1a-9d3e-6b0a1c2d3e4f";
    if (pending === "fails") h.shell.pendingFails = true;
    h.recipe.actions.editFields({ name });
    await h.recipe.actions.save();
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
    expect(h.text(h.recipe.store.getState().message)).toBe(message);
    expect(h.shell.recoveryPrompt).toBe(pending === "pending");
  });

  it.each([
    ["goes once the run station answered the recovery", false, null],
    ["stays replaced by a message written since", true, "Enter a recipe name before saving."],
  ])("the request to recover a refused save %s", async (_case, laterMessage, message) => {
    const h = await loadedHarness();
    h.shell.pending = "0b9c4f9e-2f6e-4c1a-9d3e-6b0a1c2d3e4f";
    await h.recipe.actions.save();
    if (laterMessage) {
      h.shell.pending = null;
      h.recipe.actions.editFields({ name: " " });
      await h.recipe.actions.save();
    }
    h.recipe.actions.recoveryAnswered();
    expect(h.text(h.recipe.store.getState().message)).toBe(message);
  });

  it("a revision conflict keeps the loaded recipe and shows the mapped text", async () => {
    const h = await loadedHarness();
    const save = h.recipe.actions.save();
    await settle();
    h.double.take("save_recipe").reject({ code: "recipe_revision_conflict", message: "revision 1 expected, found 2", recoverable: true });
    await save;
    expect(h.recipe.store.getState().loaded?.revision).toBe(1);
    expect(h.text(h.shell.globalError)).toBe("Recipe was changed elsewhere. Reload it before saving again.");
    expect(h.recipe.store.getState().tokens).toEqual([]);
  });
});

// The mode inside a save's or a load's message is the record's word in English and the mode's
// own word in Chinese, as the dashboard beside the message names it.
describe("the recipe mode inside the save and load messages", () => {
  it.each([
    ["inspection", "Saved new recipe · inspection · revision 1.", "已保存新配方 · 检测 · 版本 1。", "Loaded inspection recipe revision 1. Available settings were applied.", "已加载检测配方版本 1。可用设置已应用。"],
    ["mixed", "Saved new recipe · mixed · revision 1.", "已保存新配方 · 混合 · 版本 1。", "Loaded mixed recipe revision 1. Available settings were applied.", "已加载混合配方版本 1。可用设置已应用。"],
    ["measurement", "Saved new recipe · measurement · revision 1.", "已保存新配方 · 测量 · 版本 1。", "Loaded measurement recipe revision 1. Available settings were applied.", "已加载测量配方版本 1。可用设置已应用。"],
  ])("%s", async (mode, savedEn, savedZh, loadedEn, loadedZh) => {
    const h = createLibraryHarness({ rois: [roi("r1")] });
    h.recipe.actions.editFields({ name: "Line A" });
    const save = h.recipe.actions.save();
    await settle();
    h.double.take("save_recipe").resolve(storedRecipe({ mode }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await save;
    const saved = h.recipe.store.getState().message;
    expect([showMessage("en", saved!), showMessage("zh-CN", saved!)]).toEqual([savedEn, savedZh]);
    const load = h.recipe.actions.loadRecipe("line-a");
    h.double.take("load_recipe").resolve(storedRecipe({ mode }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await load;
    const loaded = h.recipe.store.getState().message;
    expect([showMessage("en", loaded!), showMessage("zh-CN", loaded!)]).toEqual([loadedEn, loadedZh]);
  });
});

describe("loading a recipe", () => {
  it("only the last of overlapping loads applies; busy ends with the last token", async () => {
    const h = createLibraryHarness();
    const first = h.recipe.actions.loadRecipe("a");
    const second = h.recipe.actions.loadRecipe("b");
    expect(h.recipe.store.getState().tokens).toHaveLength(1);
    h.double.take("load_recipe").resolve(storedRecipe({ recipeId: "a" }));
    await first;
    expect(h.recipe.store.getState().loaded).toBeNull();
    expect(h.recipe.store.getState().loading).toBe(true);
    h.double.take("load_recipe").resolve(storedRecipe({ recipeId: "b", revision: 3 }));
    await settle();
    h.double.take("list_recipes").resolve([]);
    await second;
    expect(h.log).toEqual(["applied b r3"]);
    expect(h.recipe.store.getState()).toMatchObject({ loading: false, tokens: [] });
    expect(h.text(h.recipe.store.getState().message)).toBe("Loaded inspection recipe revision 3. Available settings were applied.");
  });

  it("a recipe of another frame size stays a read-only preview", async () => {
    const h = createLibraryHarness();
    const load = h.recipe.actions.loadRecipe("small");
    h.double.take("load_recipe").resolve(storedRecipe({ width: 640 }));
    await load;
    const s = h.recipe.store.getState();
    expect(s.loaded).toBeNull();
    expect(s.preview?.draft.capture.frameSize).toEqual({ width: 640, height: 480 });
    expect(h.log).toEqual([]);
    expect(h.text(s.message)).toBe(
      "Loaded revision 1, but its 640 × 480 capture does not match the current source. Settings and report identity were not applied.",
    );
  });

  it("applies nothing when the manual measurements could not be restored", async () => {
    const h = createLibraryHarness();
    h.shell.restoreAnswers.push(false);
    const load = h.recipe.actions.loadRecipe("a");
    h.double.take("load_recipe").resolve(storedRecipe());
    await load;
    expect(h.log).toEqual([]);
    expect(h.recipe.store.getState().loaded).toBeNull();
  });

  it.each([
    ["a cancelled picker", null, null, "Recipe loading was cancelled."],
    ["a damaged file", { code: "recipe_json_invalid", message: "bad", recoverable: true }, "error", "Recipe file is damaged or invalid. Choose another saved file or contact support."],
  ])("an import with %s changes nothing", async (_case, answer, kind, message) => {
    const h = createLibraryHarness();
    const load = h.recipe.actions.importRecipe();
    await h.pick("recipe", kind === "error" ? "/tmp/recipe.json" : null);
    if (kind === "error") h.double.take("import_recipe_file").reject(answer);
    await load;
    expect(h.recipe.store.getState()).toMatchObject({ loaded: null, preview: null, loading: false, tokens: [] });
    expect(h.text(h.recipe.store.getState().message)).toBe(message);
  });
});

describe("checks", () => {
  it("an answer for a setup changed meanwhile is dropped, and a fingerprint change clears the check", async () => {
    const h = createLibraryHarness();
    h.recipe.actions.editFields({ name: "Line A" });
    const stale = h.recipe.actions.checkSetup();
    h.edit({ rois: [roi("r1")] });
    h.double.take("validate_recipe_setup").resolve({ severity: "ok", issues: [], summaryLines: [] });
    await stale;
    expect(h.recipe.store.getState().setupCheck).toBeNull();
    const fresh = h.recipe.actions.checkSetup();
    h.double.take("validate_recipe_setup").resolve({ severity: "warning", issues: [{ severity: "warning", category: "c", code: "x", message: "m" }], summaryLines: [] });
    await fresh;
    expect(h.text(h.recipe.store.getState().message)).toBe("Setup check: warning. Issues: 1.");
    h.recipe.actions.fingerprintChanged();
    expect(h.recipe.store.getState().setupCheck).toBeNull();
  });

  it("need a recipe name", async () => {
    const h = createLibraryHarness();
    h.recipe.actions.editFields({ name: "  " });
    await h.recipe.actions.previewSteps();
    expect(h.text(h.recipe.store.getState().message)).toBe("Enter a recipe name before previewing steps.");
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
  });
});

describe("report outputs", () => {
  it("the enabled box sets all four and the others cannot change while it is off", () => {
    const h = createLibraryHarness();
    h.recipe.actions.setReportOutput("includeCsv", false);
    h.recipe.actions.setReportEnabled(false);
    expect(h.recipe.store.getState().reportDefinition).toEqual({ enabled: false, includePdf: false, includeCsv: false, includeAnnotatedImage: false });
    h.recipe.actions.setReportOutput("includePdf", true);
    expect(h.recipe.store.getState().reportDefinition.includePdf).toBe(false);
    h.recipe.actions.setReportEnabled(true);
    expect(h.recipe.store.getState().reportDefinition).toEqual(defaultReportDefinition);
  });
});

describe("the library entries that can be loaded", () => {
  const batchOfLineA = { recipeId: "line-a" };
  it.each([
    ["an entry, no Batch", "line-b", false, false, null, false],
    ["an entry while the tab is busy", "line-b", false, true, null, true],
    ["an unreadable entry", "line-b", true, false, null, true],
    ["another recipe's entry while a Batch is active", "line-b", false, false, batchOfLineA, true],
    ["the active Batch's own recipe", "line-a", false, false, batchOfLineA, false],
    ["the Batch's recipe while the tab is busy", "line-a", false, true, batchOfLineA, true],
    ["the Batch's recipe, unreadable", "line-a", true, false, batchOfLineA, true],
  ])("%s", (_name, recipeId, unreadable, busy, batch, disabled) => {
    expect(libraryEntryDisabled({ recipeId, unreadable }, busy, batch)).toBe(disabled);
  });
});
