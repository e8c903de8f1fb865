// Binds the recipe tab's reducer and actions for the shell, and clears an earlier setup check
// whenever the workspace fingerprint moves: the check would describe another setup.
import { useEffect, useMemo } from "react";
import type { LibraryPort } from "../kit/libraryPort";
import { usePanelStore } from "../kit/panelStore";
import { documentFingerprint, recipeUnsaved, type DocumentWorkspace } from "../kit/unsavedChanges";
import { createRecipeActions } from "./recipeActions";
import { initialRecipeState, recipeBusy, recipeReducer, type RecipeState } from "./recipeState";

// workspaceWith: the workspace as it is with the given recipe fields.
export function useRecipes(port: LibraryPort, workspaceWith: (recipe: RecipeState) => DocumentWorkspace) {
  const [state, store] = usePanelStore(recipeReducer, () => initialRecipeState);
  const actions = useMemo(() => createRecipeActions(port, store), [port, store]);
  const workspace = workspaceWith(store.getState());
  const fingerprint = documentFingerprint(workspace);
  useEffect(() => {
    actions.fingerprintChanged();
  }, [fingerprint, actions]);
  return { state, store, actions, workspace, fingerprint, unsaved: recipeUnsaved(workspace, state.loaded), busy: recipeBusy(state) };
}

export type RecipesHook = ReturnType<typeof useRecipes>;
