// The camera tab's state and its reducer: devices, formats, the controls with their drafts, and
// which control is waiting for its outcome.
import type { CameraControlDescriptor, CameraDescriptor, CameraFormat } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";

export interface CameraState {
  cameras: CameraDescriptor[];
  selectedCameraId: string;
  formats: CameraFormat[];
  selectedFormatKey: string;
  busy: boolean;
  message: DeferredMessage | null;
  controls: CameraControlDescriptor[];
  awaitingConfirmation: CameraControlDescriptor | null;
  controlsError: DeferredMessage | null;
  controlsRefreshNeeded: boolean;
  drafts: Record<string, number>;
  controlBusyId: string | null;
  softwareExpanded: boolean;
  hardwareExpanded: boolean;
}

export const initialCameraState: CameraState = {
  cameras: [],
  selectedCameraId: "",
  formats: [],
  selectedFormatKey: "",
  busy: false,
  message: null,
  controls: [],
  awaitingConfirmation: null,
  controlsError: null,
  controlsRefreshNeeded: false,
  drafts: {},
  controlBusyId: null,
  softwareExpanded: false,
  hardwareExpanded: false,
};

export type CameraAction =
  | { type: "messageShown"; message: DeferredMessage | null }
  | { type: "busyChanged"; busy: boolean }
  | { type: "camerasListed"; cameras: CameraDescriptor[]; selectedCameraId: string }
  | { type: "cameraSelected"; cameraId: string }
  | { type: "formatsListed"; formats: CameraFormat[]; selectedFormatKey: string }
  | { type: "formatSelected"; key: string }
  | { type: "selectionRestored"; cameraId: string; formatKey: string }
  | { type: "controlsRead"; controls: CameraControlDescriptor[] }
  | { type: "controlsLost"; error: DeferredMessage | null; refreshNeeded: boolean }
  | { type: "controlsClosed" }
  | { type: "controlReplaced"; control: CameraControlDescriptor }
  | { type: "draftChanged"; id: string; value: number }
  | { type: "confirmationAsked"; control: CameraControlDescriptor | null }
  | { type: "controlBusy"; id: string | null }
  | { type: "refreshTaken" }
  | { type: "groupToggled"; group: "software" | "hardware" };

export function cameraReducer(s: CameraState, a: CameraAction): CameraState {
  switch (a.type) {
    case "messageShown":
      return { ...s, message: a.message };
    case "busyChanged":
      return s.busy === a.busy ? s : { ...s, busy: a.busy };
    case "camerasListed":
      return { ...s, cameras: a.cameras, selectedCameraId: a.selectedCameraId };
    case "cameraSelected":
      return { ...s, selectedCameraId: a.cameraId, formats: [], selectedFormatKey: "" };
    case "formatsListed":
      return { ...s, formats: a.formats, selectedFormatKey: a.selectedFormatKey };
    case "formatSelected":
      return { ...s, selectedFormatKey: a.key };
    case "selectionRestored":
      return { ...s, selectedCameraId: a.cameraId, selectedFormatKey: a.formatKey };
    case "controlsRead":
      return {
        ...s,
        controls: a.controls,
        controlsError: null,
        controlsRefreshNeeded: false,
        drafts: Object.fromEntries(a.controls.map((c) => [c.id, c.value])),
      };
    case "controlsLost":
      return { ...s, controls: [], drafts: {}, controlsError: a.error, controlsRefreshNeeded: s.controlsRefreshNeeded || a.refreshNeeded };
    case "controlsClosed":
      return { ...s, controls: [], drafts: {}, softwareExpanded: false, hardwareExpanded: false };
    case "controlReplaced":
      return {
        ...s,
        controls: s.controls.map((c) => (c.id === a.control.id ? a.control : c)),
        drafts: { ...s.drafts, [a.control.id]: a.control.value },
      };
    case "draftChanged":
      return { ...s, drafts: { ...s.drafts, [a.id]: a.value } };
    case "confirmationAsked":
      return { ...s, awaitingConfirmation: a.control };
    case "controlBusy":
      return { ...s, controlBusyId: a.id };
    case "refreshTaken":
      return { ...s, controlsRefreshNeeded: false };
    case "groupToggled":
      return a.group === "software" ? { ...s, softwareExpanded: !s.softwareExpanded } : { ...s, hardwareExpanded: !s.hardwareExpanded };
  }
}
