// The camera tab's card under the stage: the source, its format and the measured capture rate.
import type { CameraStatus, SystemStatus } from "../gateway/records";
import { fixed } from "../i18n/format";
import { deferred } from "../i18n/messages";
import { ContextDashboard } from "./ContextDashboard";
import { notAnsweringCard } from "../kit/notAnswering";

export function CameraDashboard({
  usingCamera,
  frameSourceName,
  systemStatus,
  cameraStatus,
  coreAnswering,
}: {
  coreAnswering: boolean;
  usingCamera: boolean;
  frameSourceName: string;
  systemStatus: SystemStatus;
  cameraStatus: CameraStatus;
}) {
  const card = !coreAnswering
    ? notAnsweringCard
    : usingCamera
      ? { state: "ok", label: "CONNECTED", message: deferred("{source} is supplying live frames.", { source: deferred(frameSourceName, {}) }) }
      : { state: "ready", label: "SETUP", message: "Discover and connect a camera, or continue with the synthetic source." };
  return (
    <ContextDashboard
      title="CAMERA STATUS"
      state={card.state}
      resultLabel={card.label}
      message={card.message}
      metrics={[
        { label: "Source", value: frameSourceName },
        { label: "Format", value: `${systemStatus.frameWidth} × ${systemStatus.frameHeight} @ ${systemStatus.targetFps} FPS` },
        { label: "Capture", value: `${fixed(coreAnswering ? cameraStatus.measuredFps : null, 1)} FPS` },
      ]}
    />
  );
}
