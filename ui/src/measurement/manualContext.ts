// What the measure tab's actions share: the port, the store, the links to the other panels, the
// shell's frame counters, and the evidence rule every call obeys.
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import type { ShellCounters } from "../kit/counters";
import type { ShellPort } from "../kit/shellPort";
import { toolInfo, type ManualTool } from "./manualRules";
import type { ManualLinks, ManualStore } from "./measurementActions";
import type { ManualState } from "./measurementState";

export const previewStoppedText =
  "Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.";
export const waitForFrameText = "Wait for the live preview to display a frame, then try the measurement again.";

export interface ManualContext {
  port: ShellPort;
  store: ManualStore;
  links: ManualLinks;
  counters: ShellCounters;
  state: () => ManualState;
  dispatch: ManualStore["dispatch"];
  say: (message: DeferredMessage) => void;
  busy: () => boolean;
  setBusy: (value: boolean) => void;
  toolName: (tool: ManualTool) => DeferredMessage;
  pickEvidence: () => string | null;
  evidenceValid: (evidence: string, generation: number) => boolean;
  fail: (error: unknown) => void;
  // Only the newest calibration quality answer counts.
  qualityRequests: number;
}

export function createManualContext(port: ShellPort, store: ManualStore, links: ManualLinks): ManualContext {
  const state = store.getState;
  const dispatch = store.dispatch;
  const c = port.counters;
  const say = (message: DeferredMessage) => dispatch({ type: "messageShown", message });
  return {
    port,
    store,
    links,
    counters: c,
    state,
    dispatch,
    say,
    busy: () => state().busy || links.externallyBusy(),
    setBusy: (value) => dispatch({ type: "busyChanged", busy: value }),
    toolName: (tool) => deferred(toolInfo(tool).name, {}),
    pickEvidence: () => c.frozenEvidenceId ?? c.latestEvidenceId,
    // Evidence taken under generation g stays valid while the generation holds and either the
    // video runs or that frame is still the one on screen.
    evidenceValid: (evidence, generation) => c.frameGeneration === generation && (c.previewRunning || c.latestEvidenceId === evidence),
    fail: (error) => {
      const text = mapCommandError(error);
      port.setGlobalError(text);
      say(text);
    },
    qualityRequests: 0,
  };
}
