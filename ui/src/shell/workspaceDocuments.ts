// What the shell's regions read of the recipe and project tabs and the run station, gathered
// from their hooks: their state and actions, what is unsaved or stale, and the replace guard.
import type { SystemStatus } from "../gateway/records";
import type { TabId } from "../kit/defaults";
import { projectUnsaved } from "../kit/unsavedChanges";
import type { ProjectsHook } from "../projects/useProjects";
import { workspaceRecipeEnvelope } from "../recipes/recipeRules";
import type { RecipesHook } from "../recipes/useRecipes";
import type { RunStationHook } from "../run/useRunStation";
import type { UnsavedDocuments, useReplaceGuard } from "./useReplaceGuard";

export function unsavedDocuments(recipes: RecipesHook, projects: ProjectsHook): UnsavedDocuments {
  return { recipe: recipes.unsaved, project: projectUnsaved(recipes.workspace, recipes.state.loaded, projects.state.loaded) };
}

export interface DocumentParts {
  recipes: RecipesHook;
  projects: ProjectsHook;
  runStation: RunStationHook;
  unsaved: UnsavedDocuments;
  replace: ReturnType<typeof useReplaceGuard>;
  systemStatus: SystemStatus | null;
  fingerprintNow: () => string;
}

export function workspaceDocuments({ recipes, projects, runStation, unsaved, replace, systemStatus, fingerprintNow }: DocumentParts) {
  const recipe = recipes.state;
  const stale = runStation.stale;
  return {
    recipe,
    project: projects.state,
    run: runStation.state,
    recipeActions: recipes.actions,
    projectActions: projects.actions,
    runActions: runStation.actions,
    fingerprintNow,
    // The mode line: a stale result outranks unsaved changes, which outrank the revision.
    modeState: stale
      ? ({ kind: "stale" } as const)
      : recipe.loaded && unsaved.recipe
        ? ({ kind: "dirty" } as const)
        : recipe.loaded
          ? ({ kind: "revision", revision: recipe.loaded.revision } as const)
          : ({ kind: "none" } as const),
    unsaved,
    stale,
    libraryBusy: recipes.busy || projects.busy,
    activeBatch: runStation.activeBatch,
    workspaceRecipe: workspaceRecipeEnvelope(systemStatus, recipes.workspace, recipe.loaded),
    guard: replace.guard,
    replaceDialog: replace.replaceDialog,
    // Opening a tab from the rail reloads what it lists; the recipe and project tabs also learn
    // whether a Batch is active, which locks them.
    tabOpened(tab: TabId) {
      if (tab === "recipe") void recipes.actions.refreshLibrary();
      if (tab === "project") void projects.actions.refreshLibrary();
      if (tab === "recipe" || tab === "project") void runStation.actions.refreshBatchWorkspace();
      if (tab === "workflow") void runStation.actions.refreshReadiness();
    },
  };
}

export type WorkspaceDocuments = ReturnType<typeof workspaceDocuments>;
