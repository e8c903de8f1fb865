// What the recipe tab's actions share: the library port, the store, and the busy token that
// holds the tab's controls while a command is out.
import { mapCommandError } from "../i18n/commandErrors";
import type { DeferredMessage } from "../i18n/messages";
import { newBusyToken, type LibraryPort } from "../kit/libraryPort";
import type { RecipeStore } from "./recipeActions";
import type { RecipeState } from "./recipeState";

export interface RecipeContext {
  port: LibraryPort;
  store: RecipeStore;
  state: () => RecipeState;
  dispatch: RecipeStore["dispatch"];
  say: (message: DeferredMessage | null) => void;
  fail: (error: unknown) => void;
}

export function createRecipeContext(port: LibraryPort, store: RecipeStore): RecipeContext {
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage | null) => dispatch({ type: "messageShown", message });
  return {
    port,
    store,
    state: store.getState,
    dispatch,
    say,
    fail: (error) => {
      const text = mapCommandError(error);
      port.setGlobalError(text);
      say(text);
    },
  };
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
