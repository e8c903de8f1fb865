// Binds the camera tab's reducer and actions for the shell, takes over a camera that was already
// running when the page started, and reads the controls again once a fresh frame shows after a
// control outcome timed out.
import { useEffect, useMemo, useRef } from "react";
import { usePanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { createCameraActions, type CameraLinks } from "./cameraActions";
import { cameraReducer, initialCameraState } from "./cameraState";

export function useCamera(port: ShellPort, links: CameraLinks, booted: boolean, usingCamera: boolean, resumedFrameAvailable: boolean) {
  const [state, store] = usePanelStore(cameraReducer, () => initialCameraState);
  const actions = useMemo(() => createCameraActions(port, store, links), [port, store, links]);
  // Only the first status counts: later switches to a camera come from this tab's own actions.
  const startSeen = useRef(false);
  useEffect(() => {
    if (!booted || startSeen.current) return;
    startSeen.current = true;
    if (usingCamera) void actions.adoptActiveCamera();
  }, [actions, booted, usingCamera]);
  useEffect(() => {
    actions.refreshAfterTimeout(usingCamera);
  }, [actions, usingCamera, resumedFrameAvailable, state.controlsRefreshNeeded, state.controlBusyId]);
  return { state, store, actions };
}

export type CameraHook = ReturnType<typeof useCamera>;
