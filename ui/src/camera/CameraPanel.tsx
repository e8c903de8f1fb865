// The camera tab's inspector: live input (discover, formats, connect, reconnect, return to the
// synthetic source) and, while a native camera is the source, the software and hardware controls.
// An active Batch locks them, and its notice says so, with the way to end it.
import type { ReactNode } from "react";
import type { CameraControlDescriptor, CameraStatus } from "../gateway/records";
import type { CameraActions } from "./cameraActions";
import type { CameraState } from "./cameraState";
import { useLocale } from "../i18n/LocaleProvider";
import { cameraFormatKey, formatChangePending } from "./cameraRules";
import { CameraControlField } from "./CameraControlField";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { cameraControlNames } from "./cameraFocus";
import { coreNotAnsweringMessage } from "../gateway/invokeCommand";

export interface CameraPanelProps {
  cameraStatus: CameraStatus | null;
  usingCamera: boolean;
  state: CameraState;
  sourceOperationBusy: boolean;
  activeBatch: boolean;
  // The notice of the Batch that locks the camera, shown while it does.
  batchLock?: ReactNode;
  actions: CameraActions;
  // False while the program behind the page cannot be reached: the last status is not current.
  coreAnswering?: boolean;
}

export function CameraPanel({ cameraStatus, usingCamera, state, sourceOperationBusy, activeBatch, batchLock, actions, coreAnswering = true }: CameraPanelProps) {
  const { t, show } = useLocale();
  const busy = state.busy || sourceOperationBusy || activeBatch;
  const lifecycle = !coreAnswering ? "error" : (cameraStatus?.lifecycle ?? "idle");
  const badge = !coreAnswering
    ? "NOT ANSWERING"
    : !usingCamera && lifecycle === "error"
      ? "NATIVE ERROR · SYNTHETIC FALLBACK"
      : usingCamera
        ? (cameraStatus?.lifecycle ?? "running").toUpperCase()
        : "SYNTHETIC";
  const selectedFormat = state.formats.find((f) => cameraFormatKey(f) === state.selectedFormatKey) ?? null;
  const pending = usingCamera && formatChangePending(cameraStatus, state.selectedCameraId, selectedFormat);
  const working = state.busy ? "Working…" : null;

  let detail: string;
  if (!coreAnswering) detail = t(coreNotAnsweringMessage);
  else if (lifecycle === "error" && cameraStatus?.lastError) detail = t(cameraStatus.lastError);
  else if (state.message) detail = show(state.message);
  else if (usingCamera)
    detail = `${t(cameraStatus?.activeCamera?.backend || "native")} · ${t(cameraStatus?.sourceFormat || "negotiated")}`;
  else detail = t("Permission is requested only when you discover devices.");

  const busyId = state.busy || sourceOperationBusy || activeBatch ? "source-operation" : state.controlBusyId;
  const software = state.controls.filter((c) => c.scope === "software");
  const hardware = state.controls.filter((c) => c.scope !== "software");
  const group = (
    kind: "software" | "hardware",
    list: CameraControlDescriptor[],
    expanded: boolean,
    toggle: () => void,
  ) => {
    if (list.length === 0) return null;
    const software = kind === "software";
    return (
      <div className="control-group">
        <button
          type="button"
          className={expanded ? "control-group-toggle is-expanded" : "control-group-toggle"}
          aria-label={t(software ? "Image post-processing controls" : "Camera hardware controls")}
          aria-expanded={expanded}
          onClick={toggle}
        >
          <span className="control-group-title">
            <span className="disclosure" aria-hidden="true" />
            <span>
              <Label text={t(software ? "IMAGE POST-PROCESSING" : "CAMERA HARDWARE CONTROLS")} />
            </span>
          </span>
          <span className="control-group-count">{list.length}</span>
          <span className="control-group-action">
            <Label text={t(expanded ? "Collapse" : "Expand")} />
          </span>
        </button>
        {expanded ? (
          <div className="control-group-body">
            {software ? (
              <>
                <p className="camera-detail">
                  {t(
                    "Cross-platform processing after capture. Brightness is an additive -100…100 offset; contrast and saturation are multipliers where 1.00 is neutral. Changes affect preview, snapshots, and analysis without changing the camera driver.",
                  )}
                </p>
                <p className="camera-detail">
                  {t(
                    "Mirror and flip affect preview, snapshots, and analysis. Both On rotates the image 180°. They reset to Off when the camera reconnects. Capture a new reference and recalibrate after changing orientation.",
                  )}
                </p>
              </>
            ) : (
              <p className="camera-detail">
                {t(
                  "Camera/driver controls applied before capture. Units, ranges, automatic modes, and availability come from this device and operating-system backend; hardware changes can invalidate calibration.",
                )}
              </p>
            )}
            {list.map((control) => (
              <CameraControlField
                key={control.id}
                control={control}
                draft={state.drafts[control.id]}
                busyId={busyId}
                onDraft={actions.setDraft}
                onApply={actions.askConfirmation}
              />
            ))}
          </div>
        ) : null}
      </div>
    );
  };

  return (
    <>
      <section className="inspector-section camera-section" aria-labelledby="camera-live-input-heading">
        <div className="section-heading">
          <h2 id="camera-live-input-heading">{t("LIVE INPUT")}</h2>
          <span className={`camera-state ${lifecycle}`}>{t(badge)}</span>
        </div>
        {activeBatch ? batchLock : null}
        <div className="card compact">
          <label className="field-label" htmlFor="camera-device">
            {t("DEVICE")}
          </label>
          <select
            id="camera-device"
            value={state.selectedCameraId}
            disabled={busy || usingCamera || state.cameras.length === 0}
            onChange={(e) => void actions.selectCamera(e.target.value)}
          >
            {state.cameras.length === 0 ? (
              <option value="">{t("No camera discovered")}</option>
            ) : (
              state.cameras.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))
            )}
          </select>
          <label className="field-label" htmlFor="camera-format">
            {t("RESOLUTION / FPS")}
          </label>
          <select
            id="camera-format"
            value={state.selectedFormatKey}
            disabled={busy || state.formats.length === 0}
            onChange={(e) => actions.selectFormat(e.target.value)}
          >
            {state.formats.length === 0 ? (
              <option value="">{t("Select a camera to enumerate formats")}</option>
            ) : (
              state.formats.map((f) => (
                <option key={cameraFormatKey(f)} value={cameraFormatKey(f)}>
                  {`${f.width} × ${f.height} · ${f.fps} FPS · ${f.sourceFormat}`}
                </option>
              ))
            )}
          </select>
          <div className="camera-actions">
            <button type="button" className="secondary-button" disabled={busy || usingCamera} onClick={() => void actions.discover()}>
              <Label text={t(working ?? "Discover")} />
            </button>
            <button
              type="button"
              className="primary-button"
              {...focusName(cameraControlNames.connect)}
              disabled={busy || (!usingCamera && (!state.selectedCameraId || !selectedFormat))}
              onClick={() => void (usingCamera ? actions.disconnect() : actions.connect())}
            >
              <Label text={t(working ?? (usingCamera ? "Disconnect" : "Connect"))} />
            </button>
            {pending ? (
              <button type="button" className="secondary-button" {...focusName(cameraControlNames.applyFormat)} disabled={busy} onClick={() => void actions.applyFormat()}>
                <Label text={t("Apply format")} />
              </button>
            ) : null}
          </div>
          {usingCamera ? (
            <>
              <p className="camera-detail">
                {t(
                  pending
                    ? "A new format is selected. Apply format will safely stop and reconnect the camera."
                    : "Choose another supported format to reconnect without leaving Camera Setup.",
                )}
              </p>
              <button type="button" className="text-button" disabled={busy} onClick={() => void actions.returnToSynthetic()}>
                <Label text={t("Return to synthetic source")} />
              </button>
            </>
          ) : null}
          <p className="camera-detail" data-testid="camera-detail">
            {detail}
          </p>
        </div>
      </section>
      {usingCamera ? (
        <section className="inspector-section control-section" aria-labelledby="camera-controls-heading">
          <div className="section-heading">
            <h2 id="camera-controls-heading">{t("CAMERA CONTROLS")}</h2>
            <button
              type="button"
              className="text-button"
              disabled={state.busy || state.controlBusyId !== null || sourceOperationBusy || activeBatch}
              onClick={() => void actions.refreshControls()}
            >
              <Label text={t("Refresh")} />
            </button>
          </div>
          {state.controls.length === 0 ? (
            <p className="camera-detail">
              {state.controlsError ? show(state.controlsError) : t("This device or OS backend exposes no adjustable controls.")}
            </p>
          ) : (
            <>
              {group("software", software, state.softwareExpanded, () => actions.toggleGroup("software"))}
              {group("hardware", hardware, state.hardwareExpanded, () => actions.toggleGroup("hardware"))}
            </>
          )}
        </section>
      ) : null}
    </>
  );
}
