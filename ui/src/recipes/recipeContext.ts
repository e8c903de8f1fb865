// What the recipe tab's actions share: the library port, the store, and the busy token that
// holds the tab's controls while a command is out.
import { createLibraryContext, holdingLibraryToken, type LibraryContext } from "../kit/libraryContext";
import type { LibraryPort } from "../kit/libraryPort";
import type { RecipeStore } from "./recipeActions";
import type { RecipeAction, RecipeState } from "./recipeState";

export type RecipeContext = LibraryContext<RecipeState, RecipeAction>;

export function createRecipeContext(port: LibraryPort, store: RecipeStore): RecipeContext {
  return createLibraryContext(port, store);
}

export function withRecipeToken(ctx: RecipeContext, work: () => Promise<void>) {
  return holdingLibraryToken(ctx.dispatch, work);
}
