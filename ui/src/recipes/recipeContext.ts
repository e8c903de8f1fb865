// What the recipe tab's actions share: the library port, the store, and the busy token that
// holds the tab's controls while a command is out.
import { createLibraryContext, type LibraryContext } from "../kit/libraryContext";
import { newBusyToken, type LibraryPort } from "../kit/libraryPort";
import type { RecipeStore } from "./recipeActions";
import type { RecipeAction, RecipeState } from "./recipeState";

export type RecipeContext = LibraryContext<RecipeState, RecipeAction>;

export function createRecipeContext(port: LibraryPort, store: RecipeStore): RecipeContext {
  return createLibraryContext(port, store);
}

export async function withRecipeToken(ctx: RecipeContext, work: () => Promise<void>) {
  const token = newBusyToken();
  ctx.dispatch({ type: "tokenTaken", token });
  try {
    await work();
  } finally {
    ctx.dispatch({ type: "tokenReleased", token });
  }
}
