// What the recipe tab does. Every answer is checked against what happened while it was awaited:
// a load by the shared generation, a save by its counter, a check by the fingerprint and epoch.
import type {
  RecipeDocument,
  RecipeExecutionPreview,
  RecipeSummary,
  RecipeValidationResult,
  ReportDefinition,
} from "../gateway/libraryRecords";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { recipeUnsaved } from "../kit/unsavedChanges";
import type { PanelStore } from "../kit/panelStore";
import { newBusyToken, runLibraryLoad, type LibraryPort } from "../kit/libraryPort";
import { recipeDraftFromWorkspace, recipeSaveRequest, reportDefinitionEnabled, workspaceRecipeEnvelope } from "./recipeRules";
import type { RecipeAction, RecipeState } from "./recipeState";
import { frameSizeDiffers } from "../kit/recipeFacts";

export type RecipeStore = PanelStore<RecipeState, RecipeAction>;

const savingMessages = ["Saving a new recipe…", "Saving recipe…"];

export function createRecipeActions(port: LibraryPort, store: RecipeStore) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage | null) => dispatch({ type: "messageShown", message });
  const fail = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };
  const currentFrame = () => {
    const s = port.systemStatus();
    return s ? { width: s.frameWidth, height: s.frameHeight } : null;
  };

  async function refreshLibrary(): Promise<boolean> {
    try {
      const library = (await port.gateway.listRecipes()) as RecipeSummary[];
      dispatch({ type: "libraryListed", library });
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  }

  async function applyLoaded(recipe: RecipeDocument, isCurrent: () => boolean, fromFile: boolean): Promise<boolean> {
    const frame = currentFrame();
    if (frame && !frameSizeDiffers(recipe.draft.capture.frameSize, frame)) {
      const restored = await port.restoreManualMeasurements(recipe);
      if (!restored || !isCurrent()) return false;
      port.shared.workspaceEpoch += 1;
      port.applyRecipe(recipe);
      const message = fromFile
        ? deferred("Loaded recipe file · {name}.", { name: recipe.draft.name })
        : deferred("Loaded {mode} recipe revision {revision}. Available settings were applied.", {
            mode: recipe.draft.mode,
            revision: recipe.revision,
          });
      dispatch({ type: "recipeApplied", recipe, message });
      return true;
    }
    const size = recipe.draft.capture.frameSize;
    dispatch({
      type: "previewShown",
      recipe,
      message: deferred(
        "Loaded revision {revision}, but its {width} × {height} capture does not match the current source. Settings and report identity were not applied.",
        { revision: recipe.revision, width: size.width, height: size.height },
      ),
    });
    return false;
  }

  const loadWith = (fetch: () => Promise<unknown>, fromFile: boolean) =>
    runLibraryLoad<RecipeDocument>(port, {
      loadingText: "Loading recipe…",
      cancelledText: "Recipe loading was cancelled.",
      tokenTaken: (token) => dispatch({ type: "tokenTaken", token, loading: true }),
      tokenReleased: (token) => dispatch({ type: "tokenReleased", token, loading: true }),
      say,
      fail,
      fetch,
      apply: async (recipe, isCurrent) => {
        if (await applyLoaded(recipe, isCurrent, fromFile)) await refreshLibrary();
      },
    });

  async function withToken(work: () => Promise<void>) {
    const token = newBusyToken();
    dispatch({ type: "tokenTaken", token });
    try {
      await work();
    } finally {
      dispatch({ type: "tokenReleased", token });
    }
  }

  async function save(asNew: boolean) {
    const status = port.systemStatus();
    if (!status) return;
    if (port.workflowOperationRunning()) {
      say("Wait for the current Workflow run to finish before saving this Recipe.");
      return;
    }
    const loaded = state().loaded;
    if (loaded) {
      let pending: string | null;
      try {
        pending = await port.pendingOperationFor(loaded);
      } catch (error) {
        say(error instanceof Error ? error.message : mapCommandError(error));
        return;
      }
      if (pending !== null) {
        port.showRecoveryPrompt();
        say(
          "Recover the pending Workflow result before saving this Recipe. Open Run and choose Recover pending run; recovery never starts a new inspection.",
        );
        return;
      }
    }
    const w = port.workspace();
    if (w.recipeName.trim() === "") {
      say("Enter a recipe name before saving.");
      return;
    }
    const frame = { width: status.frameWidth, height: status.frameHeight };
    if (loaded && frameSizeDiffers(loaded.draft.capture.frameSize, frame)) {
      say("The loaded recipe uses a different frame size. Switch to that resolution or start a new recipe before saving.");
      return;
    }
    const { request, creates } = recipeSaveRequest(asNew, loaded, recipeDraftFromWorkspace({ ...w, frameSize: frame }));
    const savingText = creates ? savingMessages[0] : savingMessages[1];
    port.shared.recipeSaveCounter += 1;
    const counter = port.shared.recipeSaveCounter;
    const generation = port.shared.loadGeneration;
    const sentFingerprint = port.fingerprint();
    await withToken(async () => {
      port.setGlobalError(null);
      say(savingText);
      try {
        const saved = (await port.gateway.saveRecipe(request)) as RecipeDocument;
        if (counter !== port.shared.recipeSaveCounter || generation !== port.shared.loadGeneration) {
          const current = state().loaded;
          if (current && current.recipeId === saved.recipeId && saved.revision > current.revision) {
            dispatch({ type: "loadedReplaced", recipe: saved });
          }
          const shown = state().message;
          if (typeof shown === "string" && savingMessages.includes(shown)) {
            say("Recipe was saved, but the current setup changed. Reopen it from the library if needed.");
          }
          return;
        }
        const unchanged = port.fingerprint() === sentFingerprint;
        const message = deferred(creates ? "Saved new recipe · {mode} · revision {revision}." : "Saved recipe · {mode} · revision {revision}.", {
          mode: saved.draft.mode,
          revision: saved.revision,
        });
        if (unchanged) {
          dispatch({ type: "recipeSaved", recipe: saved, message });
          port.adoptSavedRecipe(saved);
        } else {
          // An edit made while the save was on its way stays in the workspace, shown as unsaved.
          const s = state();
          dispatch({ type: "recipeSaved", recipe: saved, message });
          dispatch({ type: "fieldsEdited", name: s.name, description: s.description, notes: s.notes });
          dispatch({ type: "reportDefinitionSet", reportDefinition: s.reportDefinition });
        }
        try {
          dispatch({ type: "libraryListed", library: (await port.gateway.listRecipes()) as RecipeSummary[] });
        } catch {
          say("Recipe saved, but the library list could not refresh. Your saved file remains available; try reloading the list.");
        }
      } catch (error) {
        if (counter === port.shared.recipeSaveCounter) fail(error);
      }
    });
  }

  async function check(kind: "check" | "preview") {
    const recipe = workspaceRecipeEnvelope(port.systemStatus(), port.workspace(), state().loaded);
    if (!recipe) {
      say(kind === "check" ? "Enter a recipe name before checking setup." : "Enter a recipe name before previewing steps.");
      return;
    }
    const fingerprint = port.fingerprint();
    const epoch = port.shared.workspaceEpoch;
    const stale = () => fingerprint !== port.fingerprint() || epoch !== port.shared.workspaceEpoch;
    await withToken(async () => {
      port.setGlobalError(null);
      say(kind === "check" ? "Checking recipe setup…" : "Building execution preview…");
      try {
        if (kind === "check") {
          const result = (await port.gateway.validateRecipeSetup(recipe)) as RecipeValidationResult;
          if (stale()) return;
          dispatch({
            type: "setupChecked",
            result,
            message: deferred("Setup check: {severity}. Issues: {count}.", { severity: result.severity, count: result.issues.length }),
          });
        } else {
          const result = (await port.gateway.previewRecipeExecution(recipe)) as RecipeExecutionPreview;
          if (stale()) return;
          dispatch({
            type: "stepsPreviewed",
            result,
            message: deferred("Execution preview: {severity}. Steps: {count}.", { severity: result.severity, count: result.steps.length }),
          });
        }
      } catch (error) {
        if (!stale()) fail(error);
      }
    });
  }

  return {
    refreshLibrary,
    editFields(fields: { name?: string; description?: string; notes?: string }) {
      dispatch({ type: "fieldsEdited", ...fields });
    },
    setReportEnabled(enabled: boolean) {
      dispatch({ type: "reportDefinitionSet", reportDefinition: reportDefinitionEnabled(enabled) });
    },
    setReportOutput(field: keyof Omit<ReportDefinition, "enabled">, value: boolean) {
      const current = state().reportDefinition;
      if (!current.enabled) return;
      dispatch({ type: "reportDefinitionSet", reportDefinition: { ...current, [field]: value } });
    },
    loadRecipe: (recipeId: string) => loadWith(() => port.gateway.loadRecipe(recipeId), false),
    importRecipe: () => loadWith(() => port.gateway.importRecipeFile(), true),
    save: () => save(false),
    saveAsNew: () => save(true),
    checkSetup: () => check("check"),
    previewSteps: () => check("preview"),
    newRecipe() {
      port.shared.loadGeneration += 1;
      port.shared.recipeSaveCounter += 1;
      port.shared.projectSaveCounter += 1;
      port.clearForNewRecipe();
      dispatch({ type: "newDraft", message: "New setup draft. Capture size, ROI, and the current inspection rule will be saved." });
    },
    async openFolder() {
      const loaded = state().loaded;
      if (!loaded) {
        say("Save or load a recipe before opening its folder.");
        return;
      }
      await withToken(async () => {
        try {
          await port.gateway.openRecipeFolder(loaded.recipeId);
          say(deferred("Opened recipe folder · {name}.", { name: loaded.draft.name }));
        } catch (error) {
          fail(error);
        }
      });
    },
    // Every change of the workspace fingerprint makes an earlier check describe another setup.
    fingerprintChanged() {
      dispatch({ type: "checksCleared" });
    },
    unsaved: () => recipeUnsaved(port.workspace(), state().loaded),
  };
}

export type RecipeActions = ReturnType<typeof createRecipeActions>;
