// Saving the workspace as a recipe, in place or as a new one. A save is checked against its
// counter and the shared generation when it arrives; an edit made while it was on its way stays
// in the workspace, shown as unsaved.
import type { RecipeDocument, RecipeSummary } from "../gateway/libraryRecords";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, recordWord } from "../i18n/messages";
import { frameSizeDiffers } from "../kit/recipeFacts";
import { saveOvertaken } from "../kit/libraryContext";
import { withRecipeToken, type RecipeContext } from "./recipeContext";
import { recipeDraftFromWorkspace, recipeSaveRequest } from "./recipeRules";

const savingMessages = ["Saving a new recipe…", "Saving recipe…"];
const recipeRecoveryRequest =
  "Recover the pending Workflow result before saving this Recipe. Open Run and choose Recover pending run; recovery never starts a new inspection.";

// The run station answered the recovery a refused save asked for: the request goes, a message
// written since stays.
export function recipeRecoveryAnswered(ctx: RecipeContext) {
  if (ctx.state().message === recipeRecoveryRequest) ctx.say(null);
}

async function saveWorkspaceRecipe(ctx: RecipeContext, asNew: boolean) {
  const { port, dispatch, state, say } = ctx;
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
      say(recipeRecoveryRequest);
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
  await withRecipeToken(ctx, async () => {
    port.setGlobalError(null);
    say(savingText);
    try {
      const saved = (await port.gateway.saveRecipe(request)) as RecipeDocument;
      if (counter !== port.shared.recipeSaveCounter || generation !== port.shared.loadGeneration) {
        saveOvertaken(
          saved,
          state().loaded,
          (a, b) => a.recipeId === b.recipeId,
          (recipe) => dispatch({ type: "loadedReplaced", recipe }),
          state().message,
          savingMessages,
          say,
          "Recipe was saved, but the current setup changed. Reopen it from the library if needed.",
        );
        return;
      }
      const unchanged = port.fingerprint() === sentFingerprint;
      const message = deferred(creates ? "Saved new recipe · {mode} · revision {revision}." : "Saved recipe · {mode} · revision {revision}.", {
        mode: recordWord(saved.draft.mode),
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
      if (counter === port.shared.recipeSaveCounter) ctx.fail(error);
    }
  });
}

export function saveRecipe(ctx: RecipeContext) {
  return saveWorkspaceRecipe(ctx, false);
}

export function saveRecipeAsNew(ctx: RecipeContext) {
  return saveWorkspaceRecipe(ctx, true);
}
