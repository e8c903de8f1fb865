// The guard before a document replaces the setup: with nothing unsaved the replacement runs at
// once, otherwise the dialog holds it until the operator replaces anyway or goes to save.
import { useEffect, useState } from "react";
import { focusWhenReady } from "../gateway/focusReturn";
import type { TabId } from "../kit/defaults";
import { documentControl } from "../kit/documentControls";
import { goToSaveTarget, replaceGuardStep } from "../kit/unsavedChanges";
import type { ProjectsHook } from "../projects/useProjects";
import type { RecipesHook } from "../recipes/useRecipes";

export interface UnsavedDocuments {
  recipe: boolean;
  project: boolean;
}

export function useReplaceGuard(
  unsaved: UnsavedDocuments,
  activeTab: TabId,
  switchTab: (tab: TabId) => void,
  recipes: RecipesHook,
  projects: ProjectsHook,
) {
  const [replaceAction, setReplaceAction] = useState<(() => void) | null>(null);
  const [chosenAction, setChosenAction] = useState<(() => void) | null>(null);
  // A replacement the operator chose runs once the dialog has gone and the focus is back on the
  // control that began it (the dialog's own effect gives it back first), so that the load
  // returns the focus there when it ends rather than to the dialog's vanished button.
  useEffect(() => {
    if (!chosenAction) return;
    setChosenAction(null);
    chosenAction();
  }, [chosenAction]);
  const guard = (action: () => void) => {
    if (replaceGuardStep(unsaved).kind === "run") action();
    else setReplaceAction(() => action);
  };
  const replaceDialog = replaceAction
    ? {
        onCancel: () => setReplaceAction(null),
        onReplace: () => {
          const action = replaceAction;
          setReplaceAction(null);
          setChosenAction(() => action);
        },
        onGoToSave: () => {
          setReplaceAction(null);
          const target = goToSaveTarget(unsaved, activeTab);
          switchTab(target.tab);
          if (target.message) {
            if (target.tab === "project") projects.store.dispatch({ type: "messageShown", message: target.message });
            else recipes.store.dispatch({ type: "messageShown", message: target.message });
          }
          // Once the dialog has gone and given the focus back to the control that asked, the Save
          // it names takes it, on its own tab or on the one just opened.
          setChosenAction(() => () => focusWhenReady(documentControl.save(target.tab)));
        },
      }
    : null;
  return { guard, replaceDialog };
}
