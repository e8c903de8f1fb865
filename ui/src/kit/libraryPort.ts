// What the recipe and project tabs need of the shell. Loads of both kinds share one generation so
// that only the last load started can apply; a new load also ends the busy token of a running one.
import type { CommandGateway } from "../gateway/commandGateway";
import { rememberFocus } from "../gateway/focusReturn";
import type { ProjectDocument, RecipeDocument } from "../gateway/libraryRecords";
import type { SystemStatus } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import type { DocumentWorkspace } from "./unsavedChanges";

export type LibraryGateway = Pick<
  CommandGateway,
  | "listRecipes"
  | "loadRecipe"
  | "importRecipeFile"
  | "saveRecipe"
  | "openRecipeFolder"
  | "validateRecipeSetup"
  | "previewRecipeExecution"
  | "listProjects"
  | "loadProject"
  | "importProjectFile"
  | "saveProject"
>;

// A busy token taken or released by a tab's operation; a load's token also marks it loading.
export type BusyTokenAction = { type: "tokenTaken" | "tokenReleased"; token: number; loading?: boolean };

export function busyTokensAfter<S extends { tokens: number[]; loading: boolean }>(state: S, action: BusyTokenAction): S {
  if (action.type === "tokenTaken") {
    return { ...state, tokens: [...state.tokens, action.token], loading: action.loading ? true : state.loading };
  }
  if (!state.tokens.includes(action.token) && !action.loading) return state;
  return { ...state, tokens: state.tokens.filter((t) => t !== action.token), loading: action.loading ? false : state.loading };
}

export interface LibraryShared {
  loadGeneration: number;
  recipeSaveCounter: number;
  projectSaveCounter: number;
  workspaceEpoch: number;
  runningLoadRelease: (() => void) | null;
}

export function createLibraryShared(): LibraryShared {
  return { loadGeneration: 0, recipeSaveCounter: 0, projectSaveCounter: 0, workspaceEpoch: 0, runningLoadRelease: null };
}

export interface LibraryPort {
  gateway: LibraryGateway;
  shared: LibraryShared;
  systemStatus: () => SystemStatus | null;
  // The workspace as it is now, with the recipe and project fields of the panels.
  workspace: () => DocumentWorkspace;
  fingerprint: () => string;
  setGlobalError: (message: DeferredMessage | null) => void;
  workflowOperationRunning: () => boolean;
  // The manual definitions re-evaluated on the current frame; false when that failed.
  restoreManualMeasurements: (document: RecipeDocument | ProjectDocument) => Promise<boolean>;
  applyRecipe: (recipe: RecipeDocument) => void;
  applyProject: (project: ProjectDocument) => void;
  // After a save answered for an unchanged setup, the workspace shows what the core stored.
  adoptSavedRecipe: (recipe: RecipeDocument) => void;
  adoptSavedProject: (project: ProjectDocument) => void;
  clearForNewRecipe: () => void;
  pendingOperationFor: (recipe: RecipeDocument) => Promise<string | null>;
  showRecoveryPrompt: () => void;
}

let nextToken = 0;
export const newBusyToken = () => ++nextToken;

// Starts a load of either kind: the generation moves on, a running load's busy token ends (its
// answer will find itself stale), and this load's token is taken until `finish`.
export function beginLoad(shared: LibraryShared, take: (token: number) => void, release: (token: number) => void) {
  shared.runningLoadRelease?.();
  shared.loadGeneration += 1;
  const generation = shared.loadGeneration;
  const token = newBusyToken();
  let released = false;
  const end = () => {
    if (released) return;
    released = true;
    release(token);
  };
  shared.runningLoadRelease = end;
  take(token);
  return {
    generation,
    current: () => generation === shared.loadGeneration,
    finish() {
      if (shared.runningLoadRelease === end) shared.runningLoadRelease = null;
      end();
    },
  };
}

export interface LoadSteps<D> {
  loadingText: string;
  cancelledText: string;
  tokenTaken: (token: number) => void;
  tokenReleased: (token: number) => void;
  say: (message: string) => void;
  fail: (error: unknown) => void;
  fetch: () => Promise<unknown>;
  // The control that stands in for the one the load began from once that one has left the page.
  standIn?: () => Element | null;
  // Applies the answer while the load is current; `isCurrent` tells it when it stopped being so.
  apply: (document: D, isCurrent: () => boolean) => Promise<void>;
}

export async function runLibraryLoad<D>(port: LibraryPort, steps: LoadSteps<D>): Promise<void> {
  if (!port.systemStatus()) return;
  // Taken before the load's busy token disables the control it began from (a library entry).
  const giveFocusBack = rememberFocus(steps.standIn);
  const load = beginLoad(port.shared, steps.tokenTaken, steps.tokenReleased);
  port.setGlobalError(null);
  steps.say(steps.loadingText);
  try {
    const answer = (await steps.fetch()) as D | null;
    if (!load.current()) return;
    if (answer === null) steps.say(steps.cancelledText);
    else await steps.apply(answer, load.current);
  } catch (error) {
    if (load.current()) steps.fail(error);
  } finally {
    load.finish();
    giveFocusBack();
  }
}

// A saved document's entry in its library list, as the panel draws it: found again by its id when
// the list has been drawn anew.
export const libraryEntryAttribute = (kind: "recipe" | "project", id: string) => `${kind}:${id}`;
export function libraryEntry(kind: "recipe" | "project", id: string): () => Element | null {
  return () => (typeof document === "undefined" ? null : document.querySelector(`[data-library-entry="${CSS.escape(libraryEntryAttribute(kind, id))}"]`));
}
