// Binds the run station's reducer and actions for the shell, reads the Batch workspace once when
// the page starts (an active Batch locks the setup on every tab, whichever is opened first), and
// asks for the workflow overview again after every change of the loaded recipe, the setup or the
// result's staleness while the tab is shown.
import { useEffect, useMemo } from "react";
import type { RecipeDocument } from "../gateway/libraryRecords";
import { mapCommandError } from "../i18n/commandErrors";
import { usePanelStore } from "../kit/panelStore";
import { createOverviewTimer, createRunActions, type RunPort } from "./runActions";
import { resultIsStale } from "./runRules";
import { initialRunState, runReducer } from "./runState";

// What the station watches of the other tabs and the shell.
export interface RunWatch {
  recipe: RecipeDocument | null;
  recipeUnsaved: boolean;
  frameSourceName: string;
  tabShown: boolean;
  fingerprint: string;
}

export function useRunStation(port: RunPort, watch: RunWatch) {
  const [state, store] = usePanelStore(runReducer, () => initialRunState);
  const { actions, overviewTimer } = useMemo(
    () => ({
      actions: createRunActions(port, store),
      overviewTimer: createOverviewTimer(
        (doc, stale) => port.gateway.getWorkflowOverview(doc, stale),
        (overview) => store.dispatch({ type: "changed", change: { overview } }),
        (error) => port.setGlobalError(mapCommandError(error)),
      ),
    }),
    [port, store],
  );
  const stale = resultIsStale(state.result, watch.recipe, watch.frameSourceName, watch.recipeUnsaved);
  useEffect(() => {
    overviewTimer.changed(watch.recipe, stale, watch.tabShown);
  }, [watch.tabShown, watch.recipe, stale, watch.fingerprint, overviewTimer]);
  useEffect(() => () => overviewTimer.stop(), [overviewTimer]);
  useEffect(() => {
    void actions.refreshBatchWorkspace();
  }, [actions]);
  return {
    state,
    store,
    actions,
    stale,
    busy: state.workflowTokens.length > 0 || state.batchTokens.length > 0 || state.jobReportTokens.length > 0,
    activeBatch: state.batchWorkspace?.activeBatch ?? null,
  };
}

export type RunStationHook = ReturnType<typeof useRunStation>;
