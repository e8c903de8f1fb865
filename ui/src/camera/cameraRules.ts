// Pure rules of the camera panel: format keys and the default format, fixed and locked controls,
// value texts, the applicable value check and the split of control failures.
import type { CameraControlDescriptor, CameraFormat, CameraRequest, CameraStatus } from "../gateway/records";

export function cameraFormatKey(f: CameraFormat): string {
  return `${f.width}x${f.height}@${f.fps}:${f.sourceFormat}`;
}

export function defaultFormat(formats: readonly CameraFormat[]): CameraFormat | null {
  return formats.find((f) => f.width === 1280 && f.height === 720 && f.fps === 30) ?? formats[0] ?? null;
}

export const orientationControlIds: ReadonlySet<string> = new Set(["software:mirror", "software:flip"]);

export function isOrientationControl(id: string): boolean {
  return orientationControlIds.has(id);
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function isFixedControl(c: CameraControlDescriptor): boolean {
  if (c.valueKind === "enumeration" && c.allowedValues.length <= 1) return true;
  if (c.bounded) {
    if (!finite(c.minimum) || !finite(c.maximum)) return true;
    if (c.minimum >= c.maximum) return true;
  }
  return false;
}

export function controlValueText(c: CameraControlDescriptor, value: number): string {
  if (c.valueKind === "boolean") return value >= 0.5 ? "On" : "Off";
  if (c.valueKind === "float") return value.toFixed(2);
  return String(Math.round(value));
}

export function controlModeText(c: CameraControlDescriptor): string {
  if (c.readOnly) return "LOCKED";
  if (isFixedControl(c)) return "FIXED MODE";
  if (c.automatic) return "AUTO";
  return "ADJUSTABLE";
}

const enumerationNames: Record<string, Record<number, string>> = {
  exposure: { 0: "Locked", 1: "Auto", 2: "Continuous Auto", 3: "Custom" },
  focus: { 0: "Locked", 1: "Auto", 2: "Continuous Auto" },
  "white-balance": { 0: "Locked", 1: "Auto", 2: "Continuous Auto" },
};

export function enumerationLabel(controlId: string, value: number): string {
  return enumerationNames[controlId]?.[value] ?? String(value);
}

export function isApplicableValue(c: CameraControlDescriptor, value: number): boolean {
  if (!finite(value)) return false;
  if (c.valueKind === "boolean" && value !== 0 && value !== 1) return false;
  if (c.bounded && finite(c.minimum) && finite(c.maximum) && (value < c.minimum || value > c.maximum)) return false;
  return true;
}

export const confirmedControlFailureCodes: ReadonlySet<string> = new Set([
  "camera_control_unsupported",
  "camera_control_unavailable",
  "camera_control_read_only",
  "camera_control_update_failed",
  "camera_not_running",
  "camera_worker_unavailable",
  "camera_control_batch_active",
  "camera_backend_unavailable",
  "invalid_camera_control",
  "invalid_camera_control_value",
]);

export function previousCameraRequest(status: CameraStatus | null): CameraRequest | null {
  if (!status?.activeCamera) return null;
  const size = status.negotiatedSize ?? status.requestedSize;
  const fps = status.negotiatedFps ?? status.requestedFps;
  if (!size || fps === null || fps === undefined || !status.sourceFormat) return null;
  return {
    cameraId: status.activeCamera.id,
    width: size.width,
    height: size.height,
    fps,
    sourceFormat: status.sourceFormat,
  };
}

export function formatChangePending(
  status: CameraStatus | null,
  selectedCameraId: string,
  selected: CameraFormat | null,
): boolean {
  if (!status?.activeCamera) return false;
  if (selectedCameraId !== status.activeCamera.id) return true;
  if (!selected) return false;
  return (
    selected.width !== status.negotiatedSize?.width ||
    selected.height !== status.negotiatedSize?.height ||
    selected.fps !== status.negotiatedFps ||
    selected.sourceFormat !== status.sourceFormat
  );
}
