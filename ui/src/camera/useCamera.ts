// Binds the camera tab's reducer and actions for the shell, and reads the controls again once a
// fresh frame shows after a control outcome timed out.
import { useEffect, useMemo } from "react";
import { usePanelStore } from "../shell/panelStore";
import type { ShellPort } from "../shell/shellPort";
import { createCameraActions, type CameraLinks } from "./cameraActions";
import { cameraReducer, initialCameraState } from "./cameraState";

export function useCamera(port: ShellPort, links: CameraLinks, usingCamera: boolean, resumedFrameAvailable: boolean) {
  const [state, store] = usePanelStore(cameraReducer, () => initialCameraState);
  const actions = useMemo(() => createCameraActions(port, store, links), [port, store, links]);
  useEffect(() => {
    actions.refreshAfterTimeout(usingCamera);
  }, [actions, usingCamera, resumedFrameAvailable, state.controlsRefreshNeeded, state.controlBusyId]);
  return { state, store, actions };
}

export type CameraHook = ReturnType<typeof useCamera>;
