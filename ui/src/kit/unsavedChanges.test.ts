import { describe, expect, it } from "vitest";
import { createAutoTool } from "../auto/autoTools";
import { emptyWorkspace, roi, storedProject, storedRecipe } from "../testing/libraryRecords";
import { defaultReportDefinition } from "./defaults";
import { canonicalJson, goToSaveTarget, projectUnsaved, recipeDirty, recipeUnsaved, replaceGuardStep } from "./unsavedChanges";

describe("canonical comparison", () => {
  it.each([
    ["member order", { a: 1, b: { c: 2, d: 3 } }, { b: { d: 3, c: 2 }, a: 1 }, true],
    ["null against absent", { a: 1, reference: null }, { a: 1 }, true],
    ["a changed value", { a: 1 }, { a: 2 }, false],
    ["list order", { l: [1, 2] }, { l: [2, 1] }, false],
  ])("%s", (_case, a, b, same) => {
    expect(canonicalJson(a) === canonicalJson(b)).toBe(same);
  });
});

const loadedWorkspace = (change = {}) =>
  emptyWorkspace({ recipeName: "Line A", rois: [roi("r1")], ...change });

describe("unsaved rules", () => {
  it.each([
    ["the stored recipe as loaded (brightness rule absent, member order the core's)", loadedWorkspace(), false],
    ["a moved ROI", loadedWorkspace({ rois: [roi("r1", 130)] }), true],
    ["another name", loadedWorkspace({ recipeName: "Line B" }), true],
    ["another frame size", loadedWorkspace({ frameSize: { width: 640, height: 480 } }), true],
    ["a report output switched off", loadedWorkspace({ reportDefinition: { ...defaultReportDefinition, includeCsv: false } }), true],
  ])("a loaded recipe against %s", (_case, workspace, dirty) => {
    expect(recipeDirty(workspace, storedRecipe())).toBe(dirty);
    expect(recipeUnsaved(workspace, storedRecipe())).toBe(dirty);
  });

  it.each([
    ["nothing", {}, false, false],
    ["only a recipe name", { recipeName: "A" }, true, false],
    ["a blank recipe name", { recipeName: "   " }, false, false],
    ["a ROI", { rois: [roi("r1")] }, false, true],
    ["a project note", { projectNotes: "fixture 2" }, false, true],
    ["an automatic tool", { autoTools: [createAutoTool("gap", [])] }, true, false],
  ])("with nothing loaded, %s", (_case, change, recipe, project) => {
    const w = emptyWorkspace(change);
    expect(recipeUnsaved(w, null)).toBe(recipe);
    expect(projectUnsaved(w, null, null)).toBe(project);
  });

  it("a loaded project compares its own fields; a loaded recipe means the setup is not 'touched'", () => {
    const w = emptyWorkspace({ projectName: "Bench 1", rois: [roi("r1")] });
    expect(projectUnsaved(w, null, storedProject())).toBe(false);
    expect(projectUnsaved({ ...w, projectNotes: "new" }, null, storedProject())).toBe(true);
    expect(projectUnsaved(emptyWorkspace({ rois: [roi("r1")] }), storedRecipe(), null)).toBe(false);
  });
});

describe("replace guard", () => {
  it.each([
    [false, false, "camera", null],
    [true, false, "recipe", { tab: "project", message: null }],
    [false, true, "project", { tab: "recipe", message: null }],
    [true, true, "recipe", { tab: "recipe", message: "Both Project and Recipe have unsaved changes. Save each one before replacing the setup." }],
    [true, true, "project", { tab: "project", message: "Both Project and Recipe have unsaved changes. Save each one before replacing the setup." }],
  ] as const)("project unsaved %s, recipe unsaved %s, on %s", (project, recipe, tab, target) => {
    const step = replaceGuardStep({ project, recipe });
    expect(step.kind).toBe(target ? "ask" : "run");
    if (target) expect(goToSaveTarget({ project, recipe }, tab)).toEqual(target);
  });
});
