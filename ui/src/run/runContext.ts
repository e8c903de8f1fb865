// What the run station's actions share: the port, the store, the runs under way and the busy
// tokens that hold a control while its command is out.
import { rememberFocus, type FindControl } from "../gateway/focusReturn";
import type { DeferredMessage } from "../i18n/messages";
import { mapCommandError } from "../i18n/commandErrors";
import { newBusyToken } from "../kit/libraryPort";
import type { RunPort, RunStore } from "./runActions";
import type { RunState } from "./runState";
import { resultIsStale } from "./runRules";

export interface RunContext {
  port: RunPort;
  store: RunStore;
  state: () => RunState;
  change: (c: Partial<RunState>) => void;
  // A readiness answer that arrives after a run started is dropped: the run answers anew. So is
  // the answer of a fetch of the Batch that a later one overtook.
  counts: { runsInFlight: number; runStarts: number; batchFetches: number };
}

export function createRunContext(port: RunPort, store: RunStore): RunContext {
  return {
    port,
    store,
    state: store.getState,
    change: (c) => store.dispatch({ type: "changed", change: c as never }),
    counts: { runsInFlight: 0, runStarts: 0, batchFetches: 0 },
  };
}

export const storeText = (error: unknown) => (error instanceof Error ? error.message : mapCommandError(error));

// The token disables the station's controls while its command is out; the control the operation
// began from gets the focus back when it ends, or the one the operation names as its next step.
export interface FocusAfter {
  moveTo: (next: FindControl) => void;
}

export async function holding<T>(
  ctx: RunContext,
  kind: "workflowTokens" | "batchTokens" | "jobReportTokens",
  work: (focus: FocusAfter) => Promise<T>,
): Promise<T> {
  const giveFocusBack = rememberFocus();
  let next: FindControl | undefined;
  const token = newBusyToken();
  ctx.store.dispatch({ type: "tokenTaken", kind, token });
  try {
    return await work({ moveTo: (control) => (next = control) });
  } finally {
    ctx.store.dispatch({ type: "tokenReleased", kind, token });
    giveFocusBack(next);
  }
}

export const staleResult = (ctx: RunContext) =>
  resultIsStale(ctx.state().result, ctx.port.loadedRecipe(), ctx.port.frameSourceName(), ctx.port.recipeUnsaved());

export function workflowError(ctx: RunContext, text: DeferredMessage) {
  ctx.port.setGlobalError(text);
  ctx.change({ workflowMessage: text });
}
