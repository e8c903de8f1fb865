// The recipe library: listing it, loading or importing a recipe, starting a new one and opening
// a recipe's folder. A load is checked against the shared generation when it arrives, and a
// recipe made for another frame size is only shown, never applied.
import type { RecipeDocument, RecipeSummary } from "../gateway/libraryRecords";
import { deferred, recordWord } from "../i18n/messages";
import { libraryEntry, runLibraryLoad } from "../kit/libraryPort";
import { frameSizeDiffers } from "../kit/recipeFacts";
import { withRecipeToken, type RecipeContext } from "./recipeContext";

export async function refreshRecipeLibrary(ctx: RecipeContext): Promise<boolean> {
  try {
    const library = (await ctx.port.gateway.listRecipes()) as RecipeSummary[];
    ctx.dispatch({ type: "libraryListed", library });
    return true;
  } catch (error) {
    ctx.fail(error);
    return false;
  }
}

function currentFrame(ctx: RecipeContext) {
  const s = ctx.port.systemStatus();
  return s ? { width: s.frameWidth, height: s.frameHeight } : null;
}

async function applyLoadedRecipe(ctx: RecipeContext, recipe: RecipeDocument, isCurrent: () => boolean, fromFile: boolean): Promise<boolean> {
  const { port, dispatch } = ctx;
  const frame = currentFrame(ctx);
  if (frame && !frameSizeDiffers(recipe.draft.capture.frameSize, frame)) {
    const restored = await port.restoreManualMeasurements(recipe);
    if (!restored || !isCurrent()) return false;
    port.shared.workspaceEpoch += 1;
    port.applyRecipe(recipe);
    const message = fromFile
      ? deferred("Loaded recipe file · {name}.", { name: recipe.draft.name })
      : deferred("Loaded {mode} recipe revision {revision}. Available settings were applied.", {
          mode: recordWord(recipe.draft.mode),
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

function loadRecipeWith(ctx: RecipeContext, fetch: () => Promise<unknown>, fromFile: boolean, standIn?: () => Element | null) {
  return runLibraryLoad<RecipeDocument>(ctx.port, {
    loadingText: "Loading recipe…",
    cancelledText: "Recipe loading was cancelled.",
    tokenTaken: (token) => ctx.dispatch({ type: "tokenTaken", token, loading: true }),
    tokenReleased: (token) => ctx.dispatch({ type: "tokenReleased", token, loading: true }),
    say: ctx.say,
    fail: ctx.fail,
    fetch,
    standIn,
    apply: async (recipe, isCurrent) => {
      if (await applyLoadedRecipe(ctx, recipe, isCurrent, fromFile)) await refreshRecipeLibrary(ctx);
    },
  });
}

export function loadRecipe(ctx: RecipeContext, recipeId: string) {
  return loadRecipeWith(ctx, () => ctx.port.gateway.loadRecipe(recipeId), false, libraryEntry("recipe", recipeId));
}

export function importRecipe(ctx: RecipeContext) {
  return loadRecipeWith(ctx, () => ctx.port.gateway.importRecipeFile(), true);
}

export function newRecipe(ctx: RecipeContext) {
  const { shared } = ctx.port;
  shared.loadGeneration += 1;
  shared.recipeSaveCounter += 1;
  shared.projectSaveCounter += 1;
  ctx.port.clearForNewRecipe();
  ctx.dispatch({ type: "newDraft", message: "New setup draft. Capture size, ROI, and the current inspection rule will be saved." });
}

export async function openRecipeFolder(ctx: RecipeContext) {
  const loaded = ctx.state().loaded;
  if (!loaded) {
    ctx.say("Save or load a recipe before opening its folder.");
    return;
  }
  await withRecipeToken(ctx, async () => {
    try {
      await ctx.port.gateway.openRecipeFolder(loaded.recipeId);
      ctx.say(deferred("Opened recipe folder · {name}.", { name: loaded.draft.name }));
    } catch (error) {
      ctx.fail(error);
    }
  });
}
