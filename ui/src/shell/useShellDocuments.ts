// The recipe, project and run tabs over the panels' setup: what the documents read of the
// workspace, and how a loaded document or a workflow run writes back into the panels.
import type { AutoHook } from "../auto/useAutoMeasurement";
import type { CommandGateway } from "../gateway/commandGateway";
import type { AutoMeasurementBatchResult, ReferenceInspectionResult } from "../gateway/records";
import type { InspectionHook } from "../inspection/useInspection";
import type { ShellCounters } from "../kit/counters";
import type { ManualHook } from "../measurement/useManualMeasurement";
import { sizeOf } from "./useShellPort";
import type { PreviewState, ShellState } from "./useShellState";
import { useWorkspaceDocuments } from "./useWorkspaceDocuments";

export interface DocumentInputs {
  gateway: CommandGateway;
  shell: ShellState;
  preview: PreviewState;
  counters: ShellCounters;
  frameSourceName: string;
  latestSystemStatus: () => ShellState["systemStatus"];
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
}

export function useShellDocuments({ gateway, shell, preview, counters, frameSourceName, latestSystemStatus, inspection, manual, auto }: DocumentInputs) {
  return useWorkspaceDocuments({
    gateway,
    systemStatus: shell.systemStatus,
    frameSourceName,
    currentFrameReady: preview.previewRunning && preview.resumedFrameAvailable,
    activeTab: shell.activeTab,
    setup: {
      rois: inspection.state.rois,
      reference: inspection.state.reference,
      comparison: inspection.state.comparison,
      brightnessRule: inspection.state.brightnessRule,
      alignment: inspection.state.alignment,
      calibration: manual.state.calibration,
      manualMeasurements: manual.state.definitions,
      autoTools: auto.state.tools,
      selectedToolId: auto.state.selectedToolId,
    },
    workspaceEpoch: {
      get current() {
        return counters.workspaceEpoch;
      },
      set current(value: number) {
        counters.workspaceEpoch = value;
      },
    },
    setGlobalError: shell.setGlobalError,
    applySetup: (setup, clear) => {
      const i = inspection.store.getState();
      inspection.actions.replaceSetup({
        rois: setup.rois ?? i.rois,
        reference: setup.reference !== undefined ? setup.reference : i.reference,
        comparison: setup.comparison ?? i.comparison,
        alignment: setup.alignment ?? i.alignment,
        brightnessRule: setup.brightnessRule ?? i.brightnessRule,
      });
      if (setup.calibration !== undefined) manual.actions.loadCalibration(setup.calibration);
      if (setup.autoTools) auto.actions.replaceTools(setup.autoTools, setup.selectedToolId ?? null);
      if (clear.autoResults) auto.actions.resultsInvalidated();
    },
    restoreManual: (definitions, calibration, isWanted) => {
      const frameSize = sizeOf(latestSystemStatus());
      if (!frameSize) return Promise.resolve(false);
      return manual.actions.restoreManualMeasurements({
        definitions,
        calibration,
        frameSize,
        isWanted,
        displayedFrameOnly: false,
        configurationEpoch: counters.configurationEpoch,
      });
    },
    // A workflow run measured the current frame: its results become the workspace's.
    applyWorkspaceResults: (result) => {
      if (result.inspectionResult) inspection.store.dispatch({ type: "inspected", result: result.inspectionResult as ReferenceInspectionResult });
      if (result.autoMeasurementResult) auto.store.dispatch({ type: "resultShown", result: result.autoMeasurementResult as unknown as AutoMeasurementBatchResult });
    },
    jobReportInputs: () => ({
      inspectionResult: inspection.store.getState().result,
      manualMeasurementResults: manual.store.getState().results,
      autoMeasurementResult: auto.store.getState().result,
      inspectionArtifacts: inspection.store.getState().receipt,
      manualMeasurementArtifacts: manual.store.getState().receipt,
    }),
    switchTab: shell.setActiveTab,
  });
}
