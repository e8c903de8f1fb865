// The camera tab's card under the stage: the source, its format and the measured capture rate.
import type { CameraStatus, SystemStatus } from "../gateway/records";
import { fixed } from "../i18n/format";
import { deferred } from "../i18n/messages";
import { ContextDashboard } from "./ContextDashboard";

export function CameraDashboard({
  usingCamera,
  frameSourceName,
  systemStatus,
  cameraStatus,
}: {
  usingCamera: boolean;
  frameSourceName: string;
  systemStatus: SystemStatus;
  cameraStatus: CameraStatus;
}) {
  return (
    <ContextDashboard
      title="CAMERA STATUS"
      state={usingCamera ? "ok" : "ready"}
      resultLabel={usingCamera ? "CONNECTED" : "SETUP"}
      message={
        usingCamera
          ? deferred("{source} is supplying live frames.", { source: deferred(frameSourceName, {}) })
          : "Discover and connect a camera, or continue with the synthetic source."
      }
      metrics={[
        { label: "Source", value: frameSourceName },
        { label: "Format", value: `${systemStatus.frameWidth} × ${systemStatus.frameHeight} @ ${systemStatus.targetFps} FPS` },
        { label: "Capture", value: `${fixed(cameraStatus.measuredFps, 1)} FPS` },
      ]}
    />
  );
}
