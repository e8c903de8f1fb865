// What the auto measure tab's actions share: the port, the store, the links, and the helpers that
// say, fail, hold the panel busy while a run is out and edit the selected tool.
import type { AutoMeasurementTool } from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import type { DeferredMessage } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import { noteWorkspace, whileBusy, type ShellPort } from "../kit/shellPort";
import { selectedTool } from "./autoState";
import type { AutoLinks, AutoStore } from "./autoActions";

export function createAutoContext(port: ShellPort, store: AutoStore, links: AutoLinks) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage) => dispatch({ type: "messageShown", message });
  const fail = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };
  // The frame checks every command makes: a frame since the source changed, and a live one.
  const frameMissing = (noFrame: string, noLiveFrame: string): boolean => {
    if (port.counters.frameCount === 0) {
      say(noFrame);
      return true;
    }
    if (!currentFrameReady(port.counters)) {
      say(noLiveFrame);
      return true;
    }
    return false;
  };
  const setBusy = (busy: boolean) => dispatch({ type: "busyChanged", busy });
  const runBusy = (progress: DeferredMessage, work: (stillCurrent: () => boolean) => Promise<void>) =>
    whileBusy(setBusy, port, async () => {
      say(progress);
      const stillCurrent = noteWorkspace(port);
      try {
        await work(stillCurrent);
      } catch (error) {
        if (stillCurrent()) fail(error);
      }
    });
  const edit = (change: (tool: AutoMeasurementTool) => AutoMeasurementTool) => {
    const tool = selectedTool(state());
    if (tool) dispatch({ type: "toolChanged", tool: change(tool) });
  };

  return { port, store, links, state, dispatch, say, fail, frameMissing, setBusy, runBusy, edit };
}

export type AutoContext = ReturnType<typeof createAutoContext>;
