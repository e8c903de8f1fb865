// How the panels reach each other: only through the transitions each one exports. The shell and
// the tests build the same links, so that a test exercises the wiring the page runs.
import type { AutoActions, AutoLinks, AutoStore } from "../auto/autoActions";
import type { NamedRoi, Size } from "../gateway/records";
import type { InspectionActions, InspectionStore } from "../inspection/inspectionActions";
import type { DeferredMessage } from "../i18n/messages";
import type { ManualActions, ManualLinks, ManualStore } from "../measurement/measurementActions";
import type { ShellCounters } from "../kit/counters";
import { defaultReportDefinition } from "../kit/defaults";
import { emptyRecipeTexts, workspaceFingerprint } from "../kit/workspaceFingerprint";

export interface LinkedPanels {
  inspection: { store: InspectionStore; actions: InspectionActions };
  manual: { store: ManualStore; actions: ManualActions };
  auto: { store: AutoStore; actions: AutoActions };
}

export function panelsFingerprint(p: LinkedPanels, frameSize: Size | null): string {
  const i = p.inspection.store.getState();
  const m = p.manual.store.getState();
  return workspaceFingerprint({
    recipeTexts: emptyRecipeTexts,
    frameSize,
    rois: i.rois,
    reference: i.reference,
    comparison: i.comparison,
    brightnessRule: i.brightnessRule,
    alignment: i.alignment,
    calibration: m.calibration,
    manualMeasurements: m.definitions,
    autoMeasurementTools: p.auto.store.getState().tools,
    reportDefinition: defaultReportDefinition,
  });
}

export function createPanelLinks(panels: () => LinkedPanels, counters: ShellCounters, externallyBusy: () => boolean) {
  const manual: ManualLinks = {
    calibrationApplied: () => panels().auto.actions.resultsInvalidated(),
    sharedCalibrationCleared: () => panels().auto.actions.sharedCalibrationCleared(),
    externallyBusy,
  };
  const auto: AutoLinks = { calibration: () => panels().manual.store.getState().calibration };
  // A camera control that changed, or may have: the frozen frame and every result on it go.
  const controlChanged = (clearCalibration: boolean, manualMessage: DeferredMessage) => {
    counters.frozenEvidenceId = null;
    counters.pendingRestore = null;
    panels().inspection.actions.controlChanged();
    panels().auto.actions.resultsInvalidated();
    panels().manual.actions.controlChanged(clearCalibration, manualMessage);
  };
  // What a change of frame source asks of each panel.
  const sourceChange = {
    rois: () => panels().inspection.store.getState().rois,
    reference: () => panels().inspection.store.getState().reference,
    inspectionChanged: (rois: NamedRoi[], clearReference: boolean) => panels().inspection.actions.sourceChanged(rois, clearReference),
    autoChanged: () => panels().auto.actions.sourceChanged(),
    manualChanged: (preserveSetup: boolean) => panels().manual.actions.sourceChanged(preserveSetup),
  };
  return { manual, auto, controlChanged, sourceChange };
}
