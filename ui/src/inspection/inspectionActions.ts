// What the inspect tab does: ROI edits with the ROI-changed rule, reference capture, reference
// inspection, the brightness diagnostic and the report export. An answer that arrives after its
// setup changed is dropped; only a capture says so, because the operator is waiting for it.
import type { BrightnessInspectionSettings, ReferenceComparisonSettings, Roi } from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import { defaultBrightnessRule } from "../kit/defaults";
import { fixed } from "../i18n/format";
import type { PanelStore } from "../kit/panelStore";
import { exportProjectName, noteEpoch, noteWorkspace, whileBusy, type ShellPort } from "../kit/shellPort";
import { limitAlignmentField, type AlignmentNumberKey } from "./inspectionSettings";
import type { InspectionAction, InspectionState } from "./inspectionState";
import { defaultRoiForFrame } from "./roiRules";

export type InspectionStore = PanelStore<InspectionState, InspectionAction>;

export function createInspectionActions(port: ShellPort, store: InspectionStore) {
  const state = store.getState;
  const dispatch = store.dispatch;

  // Every ROI change raises the epoch and tells the operator when it cost the reference.
  const changeRois = (action: InspectionAction) => {
    const hadReference = state().reference !== null;
    port.counters.workspaceEpoch += 1;
    dispatch(action);
    if (hadReference) port.setSnapshotMessage("ROI changed. The previous reference was cleared; capture a new reference.");
  };

  const runBusy = (work: () => Promise<void>) => whileBusy((busy) => dispatch({ type: "busyChanged", busy }), port, work);

  const selectedRoi = () => state().rois.find((r) => r.id === state().selectedRoiId) ?? null;

  return {
    createRoiFromStage(rect: Roi) {
      changeRois({ type: "roiCreated", rect });
      port.setSnapshotMessage("ROI ready. Capture a Reference before running Inspection.");
    },
    createRoiFromCoordinates(rect: Roi) {
      changeRois({ type: "roiCreated", rect });
    },
    beginAddMode() {
      dispatch({ type: "addModeStarted" });
      port.setSnapshotMessage("Draw on the preview to add a new inspection ROI.");
    },
    selectRoi(roiId: string) {
      dispatch({ type: "roiSelected", roiId });
    },
    moveSelectedRoi(rect: Roi) {
      if (state().selectedRoiId === null) return;
      changeRois({ type: "selectedRoiMoved", rect });
    },
    resetSelectedRoi() {
      const frame = port.facts();
      if (state().selectedRoiId === null || !frame.frameSize) return;
      changeRois({ type: "selectedRoiMoved", rect: defaultRoiForFrame(frame.frameSize, frame.synthetic) });
    },
    deleteSelectedRoi() {
      if (state().selectedRoiId === null) return;
      changeRois({ type: "selectedRoiDeleted" });
    },
    clearAllRois() {
      if (state().rois.length === 0) return;
      changeRois({ type: "allRoisCleared" });
    },
    chooseAlignmentRoi(roiId: string | null) {
      port.counters.workspaceEpoch += 1;
      dispatch({ type: "alignmentRoiChosen", roiId });
    },
    switchAlignment(enabled: boolean) {
      dispatch({ type: "alignmentSwitched", enabled });
    },
    setAlignmentNumber(key: AlignmentNumberKey, value: number) {
      dispatch({ type: "alignmentChanged", changes: limitAlignmentField(key, value) });
    },
    setLocalRefinement(enabled: boolean) {
      dispatch({ type: "alignmentChanged", changes: { localRefinementEnabled: enabled } });
    },
    // Taken as typed: the core refuses what it cannot compare with, and that refusal is shown.
    changeComparison(changes: Partial<ReferenceComparisonSettings>) {
      dispatch({ type: "comparisonChanged", changes });
    },
    setBrightnessRule(rule: BrightnessInspectionSettings) {
      port.counters.workspaceEpoch += 1;
      dispatch({ type: "brightnessRuleChanged", rule });
    },
    resetBrightnessRule() {
      port.counters.workspaceEpoch += 1;
      dispatch({ type: "brightnessRuleChanged", rule: defaultBrightnessRule });
    },

    async captureReference() {
      const frame = port.facts();
      if (!frame.frameSize || !currentFrameReady(port.counters)) {
        port.setGlobalError("Wait for the resumed live frame before capturing a reference.");
        return;
      }
      if (state().rois.length === 0) {
        port.setGlobalError("Draw at least one inspection ROI before capturing a reference.");
        return;
      }
      const stillCurrent = noteWorkspace(port);
      await runBusy(async () => {
        port.setSnapshotMessage("Capturing reference frame and metadata…");
        const size = frame.frameSize as { width: number; height: number };
        try {
          const reference = await port.gateway.captureReference({
            cameraName: frame.activeCameraName ?? (frame.synthetic ? "Synthetic camera" : ""),
            requestedResolution: `${size.width} x ${size.height}`,
            rois: state().rois,
          });
          if (!stillCurrent()) {
            port.setSnapshotMessage("Reference capture finished for an older configuration and was discarded. Capture again.");
            return;
          }
          dispatch({ type: "referenceCaptured", reference });
          port.setSnapshotMessage(
            deferred("Reference captured · {id} · {width} × {height}", {
              id: reference.id,
              width: reference.frameSize.width,
              height: reference.frameSize.height,
            }),
          );
        } catch (error) {
          if (!stillCurrent()) return;
          const text = mapCommandError(error);
          port.setGlobalError(text);
          port.setSnapshotMessage(text);
        }
      });
    },

    clearReference() {
      dispatch({ type: "referenceCleared" });
      port.setSnapshotMessage("Reference cleared from the workspace.");
    },

    async runInspection() {
      const s = state();
      if (!currentFrameReady(port.counters)) {
        port.setSnapshotMessage("Wait for the resumed live frame before running Inspection.");
        return;
      }
      if (!s.reference) {
        port.setSnapshotMessage("Capture a Reference before running the primary Inspection workflow.");
        return;
      }
      const stillCurrent = noteWorkspace(port);
      await runBusy(async () => {
        try {
          const result = await port.gateway.inspectReference({
            reference: s.reference as NonNullable<typeof s.reference>,
            rois: s.rois,
            comparison: s.comparison,
            alignment: s.alignment,
          });
          if (stillCurrent()) dispatch({ type: "inspected", result });
        } catch (error) {
          if (!stillCurrent()) return;
          dispatch({ type: "inspectionFailed" });
          port.setGlobalError(mapCommandError(error));
        }
      });
    },

    async runBrightnessDiagnostic() {
      if (!currentFrameReady(port.counters)) {
        port.setSnapshotMessage("Wait for the resumed live frame before running a brightness diagnostic.");
        return;
      }
      const roi = selectedRoi();
      if (!roi) {
        port.setSnapshotMessage("Select an ROI before running a brightness diagnostic.");
        return;
      }
      const stillCurrent = noteWorkspace(port);
      await runBusy(async () => {
        port.setSnapshotMessage("Running the standalone brightness diagnostic…");
        try {
          const evaluation = await port.gateway.evaluateRoi(roi.rect, state().brightnessRule);
          if (!stillCurrent()) return;
          dispatch({ type: "roiEvaluated", evaluation });
          port.setSnapshotMessage(
            deferred("Brightness diagnostic {status} · {percent}% outside the configured range.", {
              status: deferred(evaluation.status.toUpperCase(), {}),
              percent: fixed(evaluation.differencePercent, 2),
            }),
          );
        } catch (error) {
          if (!stillCurrent()) return;
          dispatch({ type: "roiEvaluated", evaluation: null });
          const text = mapCommandError(error);
          port.setGlobalError(text);
          port.setSnapshotMessage(text);
        }
      });
    },

    async exportReport() {
      const s = state();
      if (!s.reference || !s.result) {
        port.setSnapshotMessage("Run a reference inspection before exporting.");
        return;
      }
      const stillCurrent = noteEpoch(port);
      await runBusy(async () => {
        port.setSnapshotMessage("Writing inspection evidence, JSON, CSV, and PDF…");
        try {
          const receipt = await port.gateway.exportInspectionReport({
            projectName: exportProjectName(port.reportNames()),
            frameSource: port.facts().frameSourceName,
            reference: s.reference as NonNullable<typeof s.reference>,
            result: s.result as NonNullable<typeof s.result>,
            includePdf: true,
            includeCsv: true,
            includeAnnotatedImage: true,
          });
          if (!stillCurrent()) return;
          dispatch({ type: "reportSaved", receipt });
          port.setSnapshotMessage(deferred("Inspection report saved · {path}", { path: receipt.outputFolder }));
        } catch (error) {
          if (!stillCurrent()) return;
          const text = mapCommandError(error);
          port.setGlobalError(text);
          port.setSnapshotMessage(text);
        }
      });
    },

    async openOutput() {
      const receipt = state().receipt;
      if (!receipt) return;
      try {
        await port.gateway.openReportOutput("inspection", receipt.reportId);
      } catch (error) {
        port.setGlobalError(mapCommandError(error));
      }
    },

    // Transitions the shell calls.
    setBusy(busy: boolean) {
      dispatch({ type: "busyChanged", busy });
    },
    leaveTab() {
      dispatch({ type: "addModeEnded" });
    },
    cancelAddMode(): boolean {
      if (!state().addingRoi) return false;
      dispatch({ type: "addModeEnded" });
      port.setSnapshotMessage("Inspection ROI add mode cancelled.");
      return true;
    },
    sourceChanged(rois: InspectionState["rois"], clearReference: boolean) {
      dispatch({ type: "sourceChanged", rois, clearReference });
    },
    controlChanged() {
      dispatch({ type: "controlChanged" });
    },
  };
}

export type InspectionActions = ReturnType<typeof createInspectionActions>;
