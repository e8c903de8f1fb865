// What the inspect tab does, composed from its modules: the ROIs (roiActions), the rules the
// inspection applies (inspectionRuleActions), the reference and its inspection
// (referenceActions), the brightness diagnostic (brightnessDiagnosticActions), the report
// (inspectionReportActions) and the shell's transitions (inspectionTransitions).
import type { BrightnessInspectionSettings, ReferenceComparisonSettings, Roi } from "../gateway/records";
import type { PanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { runBrightnessDiagnostic } from "./brightnessDiagnosticActions";
import { createInspectionContext } from "./inspectionContext";
import { exportInspectionReport, openInspectionOutput } from "./inspectionReportActions";
import {
  changeComparison,
  chooseAlignmentRoi,
  resetBrightnessRule,
  setAlignmentNumber,
  setBrightnessRule,
  setLocalRefinement,
  switchAlignment,
} from "./inspectionRuleActions";
import type { AlignmentNumberKey } from "./inspectionSettings";
import type { InspectionAction, InspectionState } from "./inspectionState";
import {
  cancelRoiAddMode,
  inspectionControlChanged,
  inspectionSourceChanged,
  leaveInspectTab,
  setInspectionBusy,
} from "./inspectionTransitions";
import { captureReference, clearReference, runInspection } from "./referenceActions";
import {
  beginRoiAddMode,
  clearAllRois,
  createRoiFromCoordinates,
  createRoiFromStage,
  deleteSelectedRoi,
  moveSelectedRoi,
  resetSelectedRoi,
  selectRoi,
} from "./roiActions";

export type InspectionStore = PanelStore<InspectionState, InspectionAction>;

export function createInspectionActions(port: ShellPort, store: InspectionStore) {
  const ctx = createInspectionContext(port, store);
  return {
    createRoiFromStage: (rect: Roi) => createRoiFromStage(ctx, rect),
    createRoiFromCoordinates: (rect: Roi) => createRoiFromCoordinates(ctx, rect),
    beginAddMode: () => beginRoiAddMode(ctx),
    selectRoi: (roiId: string) => selectRoi(ctx, roiId),
    moveSelectedRoi: (rect: Roi) => moveSelectedRoi(ctx, rect),
    resetSelectedRoi: () => resetSelectedRoi(ctx),
    deleteSelectedRoi: () => deleteSelectedRoi(ctx),
    clearAllRois: () => clearAllRois(ctx),
    chooseAlignmentRoi: (roiId: string | null) => chooseAlignmentRoi(ctx, roiId),
    switchAlignment: (enabled: boolean) => switchAlignment(ctx, enabled),
    setAlignmentNumber: (key: AlignmentNumberKey, value: number) => setAlignmentNumber(ctx, key, value),
    setLocalRefinement: (enabled: boolean) => setLocalRefinement(ctx, enabled),
    changeComparison: (changes: Partial<ReferenceComparisonSettings>) => changeComparison(ctx, changes),
    setBrightnessRule: (rule: BrightnessInspectionSettings) => setBrightnessRule(ctx, rule),
    resetBrightnessRule: () => resetBrightnessRule(ctx),
    captureReference: () => captureReference(ctx),
    clearReference: () => clearReference(ctx),
    runInspection: () => runInspection(ctx),
    runBrightnessDiagnostic: () => runBrightnessDiagnostic(ctx),
    exportReport: () => exportInspectionReport(ctx),
    openOutput: () => openInspectionOutput(ctx),
    // Transitions the shell calls.
    setBusy: (busy: boolean) => setInspectionBusy(ctx, busy),
    leaveTab: () => leaveInspectTab(ctx),
    cancelAddMode: () => cancelRoiAddMode(ctx),
    sourceChanged: (rois: InspectionState["rois"], clearReference: boolean) => inspectionSourceChanged(ctx, rois, clearReference),
    controlChanged: () => inspectionControlChanged(ctx),
  };
}

export type InspectionActions = ReturnType<typeof createInspectionActions>;
