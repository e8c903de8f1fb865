import { describe, expect, it, vi } from "vitest";
import type { ProjectsHook } from "../projects/useProjects";
import { initialProjectState } from "../projects/projectState";
import type { RecipesHook } from "../recipes/useRecipes";
import { initialRecipeState } from "../recipes/recipeState";
import type { RunStationHook } from "../run/useRunStation";
import { initialRunState } from "../run/runState";
import { emptyWorkspace, storedProject, storedRecipe } from "../testing/libraryRecords";
import { workspaceDocuments } from "./workspaceDocuments";

function parts(o: { loaded?: boolean; unsaved?: boolean; stale?: boolean; recipeBusy?: boolean; projectBusy?: boolean } = {}) {
  const recipeActions = { refreshLibrary: vi.fn(async () => true) };
  const projectActions = { refreshLibrary: vi.fn(async () => true) };
  const runActions = { refreshReadiness: vi.fn(async () => {}), refreshBatchWorkspace: vi.fn(async () => {}) };
  const recipes = {
    state: { ...initialRecipeState, loaded: o.loaded ? storedRecipe({ revision: 4 }) : null },
    actions: recipeActions,
    workspace: emptyWorkspace(),
    unsaved: o.unsaved ?? false,
    busy: o.recipeBusy ?? false,
  } as unknown as RecipesHook;
  const projects = { state: { ...initialProjectState, loaded: storedProject() }, actions: projectActions, busy: o.projectBusy ?? false } as unknown as ProjectsHook;
  const runStation = { state: initialRunState, actions: runActions, stale: o.stale ?? false, activeBatch: null } as unknown as RunStationHook;
  const documents = workspaceDocuments({
    recipes,
    projects,
    runStation,
    unsaved: { recipe: o.unsaved ?? false, project: false },
    replace: { guard: () => {}, replaceDialog: null },
    systemStatus: null,
    fingerprintNow: () => "",
  });
  return { documents, recipeActions, projectActions, runActions };
}

describe("the documents the shell's regions read", () => {
  it.each([
    ["a stale result outranks unsaved changes", { loaded: true, unsaved: true, stale: true }, { kind: "stale" }],
    ["unsaved changes of a loaded recipe outrank its revision", { loaded: true, unsaved: true }, { kind: "dirty" }],
    ["a saved recipe shows its revision", { loaded: true }, { kind: "revision", revision: 4 }],
    ["unsaved changes without a loaded recipe are no mode", { unsaved: true }, { kind: "none" }],
    ["nothing loaded", {}, { kind: "none" }],
  ])("mode line: %s", (_name, o, expected) => {
    expect(parts(o).documents.modeState).toEqual(expected);
  });

  it.each([
    [{}, false],
    [{ recipeBusy: true }, true],
    [{ projectBusy: true }, true],
  ])("the library is busy while either tab holds a token (%o)", (o, busy) => {
    expect(parts(o).documents.libraryBusy).toBe(busy);
  });

  // Columns: the recipe library, the project library, the run station's readiness (with the
  // Batch), the Batch alone, which locks the recipe and project tabs.
  it.each([
    ["recipe", [1, 0, 0, 1]],
    ["project", [0, 1, 0, 1]],
    ["workflow", [0, 0, 1, 0]],
    ["inspect", [0, 0, 0, 0]],
  ] as const)("opening the %s tab reloads only what it lists and what locks it", (tab, calls) => {
    const p = parts();
    p.documents.tabOpened(tab);
    const asked = [p.recipeActions.refreshLibrary, p.projectActions.refreshLibrary, p.runActions.refreshReadiness, p.runActions.refreshBatchWorkspace];
    expect(asked.map((f) => f.mock.calls.length)).toEqual(calls);
  });
});
