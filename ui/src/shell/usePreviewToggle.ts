// Pausing and resuming the preview, the measure tab's resume once per visit, and what a painted
// frame moves on: the counters, a pending restore, the shown frame count.
import { useCallback, useEffect, useRef } from "react";
import type { CommandGateway } from "../gateway/commandGateway";
import { rememberFocus } from "../gateway/focusReturn";
import { mapCommandError } from "../i18n/commandErrors";
import { notePaintedFrame, type ShellCounters } from "../kit/counters";
import type { ManualHook } from "../measurement/useManualMeasurement";
import type { Panels } from "./useShellPort";
import type { PreviewState, ShellState } from "./useShellState";

const pullErrorText = "Unable to read the preview frame.";

export interface PreviewToggleInputs {
  gateway: CommandGateway;
  shell: ShellState;
  preview: PreviewState;
  counters: ShellCounters;
  latestGlobalError: () => ShellState["globalError"];
  invalidateFrames: (forgetDisplayed: boolean, forgetFrozen?: boolean) => void;
  panels: () => Panels;
  manual: ManualHook;
  anythingBusy: boolean;
}

export function usePreviewToggle({ gateway, shell, preview, counters, latestGlobalError, invalidateFrames, panels, manual, anythingBusy }: PreviewToggleInputs) {
  const { setGlobalError, activeTab } = shell;
  const { previewRunning, setPreviewRunning, setToggleInFlight, setPullGeneration, setResumedFrameAvailable, setFrameCounter } = preview;
  const isFrameGenerationCurrent = useCallback((g: number) => g === counters.frameGeneration, [counters]);
  const isPullGenerationCurrent = useCallback((g: number) => g === counters.pullGeneration, [counters]);
  const onPullError = useCallback((message: string) => setGlobalError(message), [setGlobalError]);

  const togglePreview = async () => {
    if (anythingBusy) return;
    const wish = !counters.previewRunning;
    if (wish) invalidateFrames(true, false);
    else {
      // Pausing keeps the frame on screen as evidence: only the epoch and the pull move on.
      counters.workspaceEpoch += 1;
      counters.pullGeneration += 1;
      setPullGeneration(counters.pullGeneration);
    }
    const giveFocusBack = rememberFocus();
    setToggleInFlight(true);
    setGlobalError(null);
    try {
      const state = await gateway.setPreviewRunning(wish);
      counters.previewRunning = state.running;
      setPreviewRunning(state.running);
      if (state.running) {
        counters.latestEvidenceId = null;
        manual.actions.setMessage("Live display resumed. Existing measurement evidence remains available while you continue on the live preview.");
      } else {
        manual.actions.setMessage(
          counters.latestEvidenceId
            ? "Preview paused from Camera or Inspection. Open Measure to resume live video automatically."
            : "Waiting for a preview frame.",
        );
      }
    } catch (error) {
      setGlobalError(mapCommandError(error));
      if (wish) {
        manual.actions.setMessage(
          "Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.",
        );
      }
    } finally {
      setToggleInFlight(false);
      giveFocusBack();
    }
  };
  const togglePreviewRef = useRef(togglePreview);
  togglePreviewRef.current = togglePreview;

  // Measure resumes a paused preview once per visit.
  useEffect(() => {
    if (activeTab !== "measure") {
      counters.measureResumeTried = false;
      return;
    }
    if (!previewRunning && !anythingBusy && !counters.measureResumeTried) {
      counters.measureResumeTried = true;
      void togglePreviewRef.current();
    }
  }, [activeTab, previewRunning, anythingBusy, counters]);

  const handlePaintedFrame = useCallback(
    (evidenceId: string, generation: number) => {
      if (!notePaintedFrame(counters, evidenceId, generation)) return;
      setResumedFrameAvailable(counters.resumedFrame);
      if (counters.pendingRestore) void panels().manual.actions.restorePendingOnFrame();
      const now = performance.now();
      if (counters.frameCount === 1 || now - counters.frameCountShownAt >= 1000) {
        counters.frameCountShownAt = now;
        setFrameCounter(counters.frameCount);
        if (latestGlobalError() === pullErrorText) setGlobalError(null);
      }
    },
    // Made once: it reads the latest values through the counters and refs.
    [counters],
  );

  return { togglePreview, togglePreviewRef, isFrameGenerationCurrent, isPullGenerationCurrent, onPullError, handlePaintedFrame };
}
