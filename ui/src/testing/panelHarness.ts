// The three panels' stores and actions wired as the shell wires them, over a gateway double and
// the shell's counters, with the shell's two message lines recorded.
import { createAutoActions } from "../auto/autoActions";
import { autoReducer, initialAutoState } from "../auto/autoState";
import type { Size, SystemStatus } from "../gateway/records";
import { showMessage, type DeferredMessage } from "../i18n/messages";
import { createInspectionActions } from "../inspection/inspectionActions";
import { initialInspectionState, inspectionReducer } from "../inspection/inspectionState";
import { createManualActions } from "../measurement/measurementActions";
import { initialManualState, manualReducer } from "../measurement/measurementState";
import { createShellCounters, invalidateFrameCounters, notePaintedFrame } from "../kit/counters";
import { createPanelLinks, panelsFingerprint, type LinkedPanels } from "../shell/panelLinks";
import { createPanelStore } from "../kit/panelStore";
import { noReportNames, type ShellPort } from "../kit/shellPort";
import { createGatewayDouble } from "./gatewayDouble";

export function statusOf(frameSize: Size, frameSource = "synthetic"): SystemStatus {
  return { appVersion: "1.0.4", frameSource, frameWidth: frameSize.width, frameHeight: frameSize.height, targetFps: 30 };
}

export function createPanelHarness(frameSize: Size = { width: 1280, height: 720 }) {
  const double = createGatewayDouble();
  const counters = createShellCounters();
  const shell = {
    systemStatus: statusOf(frameSize),
    globalError: null as DeferredMessage | null,
    snapshot: null as DeferredMessage | null,
  };
  let panels: LinkedPanels | null = null;
  const linked = () => panels as LinkedPanels;
  const size = () => ({ width: shell.systemStatus.frameWidth, height: shell.systemStatus.frameHeight });
  const port: ShellPort = {
    gateway: double.gateway,
    counters,
    fingerprint: () => panelsFingerprint(linked(), size()),
    setGlobalError: (m) => (shell.globalError = m),
    setSnapshotMessage: (m) => (shell.snapshot = m),
    facts: () => ({
      frameSize: size(),
      synthetic: shell.systemStatus.frameSource === "synthetic",
      activeCameraName: null,
      frameSourceName: shell.systemStatus.frameSource === "synthetic" ? "Synthetic camera" : "Native camera",
    }),
    reportNames: () => noReportNames,
    now: () => 1700000000000,
  };
  const links = createPanelLinks(linked, counters, () => false);
  const inspectionStore = createPanelStore(inspectionReducer, initialInspectionState);
  const manualStore = createPanelStore(manualReducer, initialManualState);
  const autoStore = createPanelStore(autoReducer, initialAutoState);
  panels = {
    inspection: { store: inspectionStore, actions: createInspectionActions(port, inspectionStore) },
    manual: { store: manualStore, actions: createManualActions(port, manualStore, links.manual) },
    auto: { store: autoStore, actions: createAutoActions(port, autoStore, links.auto) },
  };
  const p = panels;
  return {
    double,
    counters,
    shell,
    port,
    links,
    inspection: p.inspection,
    manual: p.manual,
    auto: p.auto,
    // The stage painted a frame of the current generation.
    paint(evidenceId: string) {
      notePaintedFrame(counters, evidenceId, counters.frameGeneration);
    },
    pause() {
      counters.workspaceEpoch += 1;
      counters.pullGeneration += 1;
      counters.previewRunning = false;
    },
    resume() {
      invalidateFrameCounters(counters, true, false);
      counters.previewRunning = true;
    },
    invalidate: (forgetDisplayed: boolean, forgetFrozen?: boolean) => invalidateFrameCounters(counters, forgetDisplayed, forgetFrozen),
    text: (m: DeferredMessage | null) => (m === null ? null : showMessage("en", m)),
  };
}

export type PanelHarness = ReturnType<typeof createPanelHarness>;
