// The recipe and project actions over an answering gateway and a workspace the shell would own.
import type { LibraryPort } from "../kit/libraryPort";
import { createLibraryShared } from "../kit/libraryPort";
import { createRecipeActions } from "../recipes/recipeActions";
import { initialRecipeState, recipeReducer } from "../recipes/recipeState";
import { createProjectActions } from "../projects/projectActions";
import { initialProjectState, projectReducer } from "../projects/projectState";
import type { DeferredMessage } from "../i18n/messages";
import { showMessage } from "../i18n/messages";
import { documentFingerprint, type DocumentWorkspace } from "../kit/unsavedChanges";
import { createPanelStore } from "../kit/panelStore";
import { createGatewayDouble } from "./gatewayDouble";
import { emptyWorkspace } from "./libraryRecords";
import { settle as settleCalls } from "./gatewayDouble";

export function createLibraryHarness(setup: Partial<DocumentWorkspace> = {}) {
  const double = createGatewayDouble();
  const recipeStore = createPanelStore(recipeReducer, initialRecipeState);
  const projectStore = createPanelStore(projectReducer, initialProjectState);
  let setupState = emptyWorkspace(setup);
  const log: string[] = [];
  const shell = { globalError: null as DeferredMessage | null, restoreAnswers: [] as boolean[], pending: null as string | null, pendingFails: false, recoveryPrompt: false };
  const workspace = (): DocumentWorkspace => {
    const r = recipeStore.getState();
    const p = projectStore.getState();
    return { ...setupState, recipeName: r.name, recipeDescription: r.description, recipeNotes: r.notes, reportDefinition: r.reportDefinition, projectName: p.name, projectNotes: p.notes };
  };
  const port: LibraryPort = {
    gateway: double.gateway,
    shared: createLibraryShared(),
    systemStatus: () => ({ appVersion: "1.0.4", frameSource: "synthetic", frameWidth: 1280, frameHeight: 720, targetFps: 30 }),
    workspace,
    fingerprint: () => documentFingerprint(workspace()),
    setGlobalError: (m) => {
      shell.globalError = m;
    },
    workflowOperationRunning: () => false,
    restoreManualMeasurements: async () => shell.restoreAnswers.shift() ?? true,
    applyRecipe: (recipe) => {
      log.push(`applied ${recipe.recipeId} r${recipe.revision}`);
      setupState = { ...setupState, rois: recipe.draft.inspection.rois, reference: recipe.draft.inspection.reference ?? null };
    },
    applyProject: (project) => {
      log.push(`applied ${project.projectId} r${project.revision}`);
      setupState = { ...setupState, rois: project.draft.rois };
    },
    adoptSavedRecipe: (recipe) => {
      setupState = { ...setupState, rois: recipe.draft.inspection.rois };
    },
    adoptSavedProject: (project) => {
      setupState = { ...setupState, rois: project.draft.rois };
    },
    clearForNewRecipe: () => {
      setupState = { ...setupState, autoTools: [], selectedToolId: null };
    },
    pendingOperationFor: async () => {
      if (shell.pendingFails) throw new Error("Workflow retry storage is unavailable. No physical run was started.");
      return shell.pending;
    },
    showRecoveryPrompt: () => {
      shell.recoveryPrompt = true;
    },
  };
  // A file chosen in the import dialog: the picker's root, then the dialog, then the import.
  async function pick(kind: "recipe" | "project", path: string | null) {
    double.take(`${kind}_file_picker_root`).resolve("/library");
    await settleCalls();
    double.take("plugin:dialog|open").resolve(path);
    await settleCalls();
  }
  return {
    double,
    pick,
    port,
    shell,
    log,
    recipe: { store: recipeStore, actions: createRecipeActions(port, recipeStore) },
    project: { store: projectStore, actions: createProjectActions(port, projectStore) },
    edit(change: Partial<DocumentWorkspace>) {
      setupState = { ...setupState, ...change };
    },
    workspace,
    text: (m: DeferredMessage | null) => (m === null ? null : showMessage("en", m)),
  };
}
