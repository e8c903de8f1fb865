// The statuses the shell reads: both at start-up or neither (a failure stays on the boot screen
// with its text), the camera's every second while a native camera is the frame source, and
// whether the program behind the page answers at all, as the gateway hears it.
import { useEffect } from "react";
import type { CameraHook } from "../camera/useCamera";
import type { CommandGateway } from "../gateway/commandGateway";
import { coreNotAnsweringMessage } from "../gateway/invokeCommand";
import { mapCommandError } from "../i18n/commandErrors";
import { applyTextSize } from "../i18n/textSize";
import type { ShellState } from "./useShellState";

export function useStatusReads(gateway: CommandGateway, shell: ShellState, usingCamera: boolean, cameraStore: CameraHook["store"]) {
  const { textSize, setSystemStatus, setCameraStatus, setGlobalError, setCoreAnswering } = shell;
  useEffect(() => applyTextSize(textSize), [textSize]);

  // Answering again without a reload, the page clears the message that said it was not.
  useEffect(
    () =>
      gateway.core.watch((answering) => {
        setCoreAnswering(answering);
        if (answering) setGlobalError((shown) => (shown === coreNotAnsweringMessage ? null : shown));
      }),
    [gateway, setCoreAnswering, setGlobalError],
  );

  useEffect(() => {
    let alive = true;
    Promise.all([gateway.getSystemStatus(), gateway.getCameraStatus()]).then(
      ([system, status]) => {
        if (!alive) return;
        setSystemStatus(system);
        setCameraStatus(status);
      },
      (error) => {
        if (alive) setGlobalError(mapCommandError(error));
      },
    );
    return () => {
      alive = false;
    };
  }, [gateway, setSystemStatus, setCameraStatus, setGlobalError]);

  useEffect(() => {
    if (!usingCamera) return undefined;
    let alive = true;
    const poll = () =>
      gateway.getCameraStatus().then(
        (status) => alive && setCameraStatus(status),
        (error) => alive && cameraStore.dispatch({ type: "messageShown", message: mapCommandError(error) }),
      );
    void poll();
    const timer = setInterval(poll, 1000);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [usingCamera, gateway, cameraStore, setCameraStatus]);
}
