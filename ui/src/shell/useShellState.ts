// The shell's own state: the two statuses, the active tab, the window-wide error and snapshot
// message, the text size and the layer boxes; and the preview's state, which the panels' links
// and the stage share.
import { useCallback, useState } from "react";
import type { CameraStatus, SystemStatus } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import { readStoredTextSize, storeTextSize, type TextSize } from "../i18n/textSize";
import { defaultLayerVisibility, type LayerVisibility, type TabId } from "../kit/defaults";

export function useShellState() {
  const [textSize, setTextSizeState] = useState<TextSize>(() => readStoredTextSize());
  const [systemStatus, setSystemStatus] = useState<SystemStatus | null>(null);
  const [cameraStatus, setCameraStatus] = useState<CameraStatus | null>(null);
  const [activeTab, setActiveTab] = useState<TabId>("camera");
  const [globalError, setGlobalError] = useState<DeferredMessage | null>(null);
  const [snapshotMessage, setSnapshotMessage] = useState<DeferredMessage | null>(null);
  const [layerVisibility, setLayerVisibility] = useState<LayerVisibility>(defaultLayerVisibility);
  // Whether the program behind the page answers; what the page shows as current reads from it.
  const [coreAnswering, setCoreAnswering] = useState(true);
  const chooseTextSize = useCallback((size: TextSize) => {
    setTextSizeState(size);
    storeTextSize(size);
  }, []);
  return {
    textSize,
    chooseTextSize,
    systemStatus,
    setSystemStatus,
    cameraStatus,
    setCameraStatus,
    activeTab,
    setActiveTab,
    globalError,
    setGlobalError,
    snapshotMessage,
    setSnapshotMessage,
    layerVisibility,
    setLayerVisibility,
    coreAnswering,
    setCoreAnswering,
  };
}

export type ShellState = ReturnType<typeof useShellState>;

export function usePreviewState() {
  const [previewRunning, setPreviewRunning] = useState(true);
  const [toggleInFlight, setToggleInFlight] = useState(false);
  const [frameCounter, setFrameCounter] = useState(0);
  const [resumedFrameAvailable, setResumedFrameAvailable] = useState(false);
  const [frameGeneration, setFrameGeneration] = useState(0);
  const [pullGeneration, setPullGeneration] = useState(0);
  return {
    previewRunning,
    setPreviewRunning,
    toggleInFlight,
    setToggleInFlight,
    frameCounter,
    setFrameCounter,
    resumedFrameAvailable,
    setResumedFrameAvailable,
    frameGeneration,
    setFrameGeneration,
    pullGeneration,
    setPullGeneration,
  };
}

export type PreviewState = ReturnType<typeof usePreviewState>;
