// The port the panels reach the shell through, the counters that recognise late answers, frame
// invalidation, and the links between the panels (the camera's included). Panels and documents
// are read through refs: the links are made once and see the latest hooks.
import { useCallback, useMemo, useRef } from "react";
import type { AutoHook } from "../auto/useAutoMeasurement";
import type { CameraLinks } from "../camera/cameraActions";
import { refreshAfterSourceChange } from "../camera/sourceChange";
import type { CameraHook } from "../camera/useCamera";
import type { CommandGateway } from "../gateway/commandGateway";
import type { Size, SystemStatus } from "../gateway/records";
import type { InspectionHook } from "../inspection/useInspection";
import { createShellCounters, invalidateFrameCounters } from "../kit/counters";
import { noReportNames, type FrameFacts, type ShellPort } from "../kit/shellPort";
import type { ManualHook } from "../measurement/useManualMeasurement";
import { createPanelLinks, panelsFingerprint } from "./panelLinks";
import type { PreviewState, ShellState } from "./useShellState";

export interface Panels {
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
  camera: CameraHook;
}

export const sizeOf = (s: SystemStatus | null): Size | null => (s ? { width: s.frameWidth, height: s.frameHeight } : null);

export function useShellPort(gateway: CommandGateway, shell: ShellState, preview: PreviewState) {
  const { systemStatus, cameraStatus, globalError, setGlobalError, setSnapshotMessage, setSystemStatus, setCameraStatus } = shell;
  const { setPullGeneration, setFrameGeneration, setResumedFrameAvailable, setPreviewRunning, setFrameCounter } = preview;
  // Counters and the latest rendered values that actions read between renders.
  const counters = useRef(createShellCounters()).current;
  const latest = useRef({ systemStatus, cameraStatus, globalError });
  latest.current = { systemStatus, cameraStatus, globalError };
  const panelsRef = useRef<Panels | null>(null);
  const documentsFingerprint = useRef<(() => string) | null>(null);
  const documentsBusy = useRef({ library: false, activeBatch: false });
  const sourceBusy = useRef(false);
  const panels = useCallback(() => panelsRef.current as Panels, []);

  const port = useMemo<ShellPort>(() => {
    const facts = (): FrameFacts => {
      const status = latest.current.systemStatus;
      const camera = latest.current.cameraStatus?.activeCamera?.name ?? null;
      const synthetic = status?.frameSource === "synthetic";
      return {
        frameSize: sizeOf(status),
        synthetic,
        activeCameraName: camera,
        frameSourceName: camera ?? (synthetic ? "Synthetic camera" : "Native camera"),
      };
    };
    // The recipe fields count too; until the document hooks have run the panels alone describe the setup.
    const fingerprint = () => documentsFingerprint.current?.() ?? panelsFingerprint(panels(), sizeOf(latest.current.systemStatus));
    return { gateway, counters, fingerprint, setGlobalError, setSnapshotMessage, facts, reportNames: () => noReportNames, now: Date.now };
  }, [gateway, counters, panels, setGlobalError, setSnapshotMessage]);

  const invalidateFrames = useCallback(
    (forgetDisplayed: boolean, forgetFrozen: boolean = forgetDisplayed) => {
      invalidateFrameCounters(counters, forgetDisplayed, forgetFrozen);
      setPullGeneration(counters.pullGeneration);
      setFrameGeneration(counters.frameGeneration);
      if (forgetDisplayed) setResumedFrameAvailable(false);
    },
    [counters, setPullGeneration, setFrameGeneration, setResumedFrameAvailable],
  );

  const links = useMemo(() => {
    const shared = createPanelLinks(panels, counters, () => documentsBusy.current.library || documentsBusy.current.activeBatch);
    const camera: CameraLinks = {
      cameraStatus: () => latest.current.cameraStatus,
      setCameraStatus,
      invalidateFrames,
      startPreview: async () => {
        const state = await gateway.setPreviewRunning(true);
        counters.previewRunning = state.running;
        setPreviewRunning(state.running);
      },
      refreshAfterSourceChange: (options, knownControls) =>
        refreshAfterSourceChange(
          port,
          {
            systemStatus: () => latest.current.systemStatus,
            setSystemStatus,
            ...shared.sourceChange,
            resetFrameCounter: () => {
              counters.frameCount = 0;
              counters.frameCountShownAt = 0;
              setFrameCounter(0);
            },
          },
          options,
          knownControls,
        ),
      sourceOperationBusy: () => sourceBusy.current,
      activeBatch: () => documentsBusy.current.activeBatch,
      controlChanged: shared.controlChanged,
      setInspectionBusy: (busy) => panels().inspection.actions.setBusy(busy),
    };
    return { manual: shared.manual, auto: shared.auto, camera };
  }, [gateway, counters, port, invalidateFrames, panels, setCameraStatus, setSystemStatus, setPreviewRunning, setFrameCounter]);

  return { counters, latest, panelsRef, panels, documentsFingerprint, documentsBusy, sourceBusy, port, invalidateFrames, links };
}
