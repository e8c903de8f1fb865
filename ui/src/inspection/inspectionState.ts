// The inspect tab's state and its reducer. Every ROI change clears the reference and results it
// invalidates; answers are applied by the actions only after their staleness checks.
import type {
  AlignmentSettings,
  BrightnessInspectionSettings,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  ReferenceInspectionResult,
  ReportArtifactReceipt,
  Roi,
  RoiEvaluationResult,
} from "../gateway/records";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison } from "../kit/defaults";
import { alignmentRoiOnToggle, newRoi, selectionAfterDelete, withAlignmentRoi } from "./roiRules";

export interface InspectionState {
  rois: NamedRoi[];
  selectedRoiId: string | null;
  addingRoi: boolean;
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  alignment: AlignmentSettings;
  brightnessRule: BrightnessInspectionSettings;
  roiEvaluation: RoiEvaluationResult | null;
  result: ReferenceInspectionResult | null;
  receipt: ReportArtifactReceipt | null;
  busy: boolean;
}

export const initialInspectionState: InspectionState = {
  rois: [],
  selectedRoiId: null,
  addingRoi: false,
  reference: null,
  comparison: defaultReferenceComparison,
  alignment: defaultAlignment,
  brightnessRule: defaultBrightnessRule,
  roiEvaluation: null,
  result: null,
  receipt: null,
  busy: false,
};

export type InspectionAction =
  | { type: "roiCreated"; rect: Roi }
  | { type: "addModeStarted" }
  | { type: "addModeEnded" }
  | { type: "roiSelected"; roiId: string }
  | { type: "selectedRoiMoved"; rect: Roi }
  | { type: "selectedRoiDeleted" }
  | { type: "allRoisCleared" }
  | { type: "alignmentRoiChosen"; roiId: string | null }
  | { type: "alignmentSwitched"; enabled: boolean }
  | { type: "alignmentChanged"; changes: Partial<AlignmentSettings> }
  | { type: "comparisonChanged"; changes: Partial<ReferenceComparisonSettings> }
  | { type: "brightnessRuleChanged"; rule: BrightnessInspectionSettings }
  | { type: "busyChanged"; busy: boolean }
  | { type: "referenceCaptured"; reference: ReferenceAsset }
  | { type: "referenceCleared" }
  | { type: "inspected"; result: ReferenceInspectionResult }
  | { type: "inspectionFailed" }
  | { type: "roiEvaluated"; evaluation: RoiEvaluationResult | null }
  | { type: "reportSaved"; receipt: ReportArtifactReceipt }
  | { type: "sourceChanged"; rois: NamedRoi[]; clearReference: boolean }
  | { type: "controlChanged" }
  | {
      type: "setupReplaced";
      rois: NamedRoi[];
      reference: ReferenceAsset | null;
      comparison: ReferenceComparisonSettings;
      alignment: AlignmentSettings;
      brightnessRule: BrightnessInspectionSettings;
    };

// What every ROI change clears: the reference no longer matches, nor do the results.
function roiChanged(s: InspectionState, changes: Partial<InspectionState>): InspectionState {
  return { ...s, ...changes, reference: null, roiEvaluation: null, result: null };
}

export function inspectionReducer(s: InspectionState, a: InspectionAction): InspectionState {
  switch (a.type) {
    case "roiCreated": {
      const roi = newRoi(s.rois, a.rect);
      return roiChanged(s, { rois: [...s.rois, roi], selectedRoiId: roi.id, addingRoi: false });
    }
    case "addModeStarted":
      return { ...s, addingRoi: true, selectedRoiId: null };
    case "addModeEnded":
      return s.addingRoi ? { ...s, addingRoi: false } : s;
    case "roiSelected":
      return { ...s, addingRoi: false, selectedRoiId: a.roiId };
    case "selectedRoiMoved":
      if (s.selectedRoiId === null) return s;
      return roiChanged(s, { rois: s.rois.map((r) => (r.id === s.selectedRoiId ? { ...r, rect: a.rect } : r)) });
    case "selectedRoiDeleted": {
      const index = s.rois.findIndex((r) => r.id === s.selectedRoiId);
      if (index < 0) return s;
      const rois = s.rois.filter((_, i) => i !== index);
      const wasAlignment = s.alignment.alignmentRoiId === s.selectedRoiId;
      return roiChanged(s, {
        rois,
        selectedRoiId: selectionAfterDelete(rois, index),
        addingRoi: false,
        alignment: wasAlignment ? { ...s.alignment, enabled: false, alignmentRoiId: null } : s.alignment,
      });
    }
    case "allRoisCleared":
      if (s.rois.length === 0) return s;
      return roiChanged(s, {
        rois: [],
        selectedRoiId: null,
        addingRoi: false,
        alignment: { ...s.alignment, enabled: false, alignmentRoiId: null },
      });
    case "alignmentRoiChosen":
      return {
        ...s,
        alignment: { ...s.alignment, alignmentRoiId: a.roiId },
        rois: withAlignmentRoi(s.rois, a.roiId),
        result: null,
      };
    case "alignmentSwitched": {
      const roiId = alignmentRoiOnToggle(s.rois, s.alignment, s.selectedRoiId);
      return {
        ...s,
        alignment: { ...s.alignment, enabled: a.enabled, alignmentRoiId: roiId },
        rois: roiId !== null ? withAlignmentRoi(s.rois, roiId) : s.rois,
        result: null,
      };
    }
    case "alignmentChanged":
      return { ...s, alignment: { ...s.alignment, ...a.changes }, result: null };
    case "comparisonChanged":
      return { ...s, comparison: { ...s.comparison, ...a.changes }, result: null };
    case "brightnessRuleChanged":
      return { ...s, brightnessRule: a.rule, roiEvaluation: null, result: null, receipt: null };
    case "busyChanged":
      return s.busy === a.busy ? s : { ...s, busy: a.busy };
    case "referenceCaptured":
      return { ...s, reference: a.reference, roiEvaluation: null, result: null, receipt: null };
    case "referenceCleared":
      return { ...s, reference: null, roiEvaluation: null, result: null };
    case "inspected":
      return { ...s, result: a.result, receipt: null, roiEvaluation: null };
    case "inspectionFailed":
      return { ...s, result: null, roiEvaluation: null };
    case "roiEvaluated":
      return { ...s, roiEvaluation: a.evaluation };
    case "reportSaved":
      return { ...s, receipt: a.receipt };
    case "sourceChanged": {
      const selected = a.rois.some((r) => r.id === s.selectedRoiId) ? s.selectedRoiId : (a.rois[0]?.id ?? null);
      const alignmentLost = s.alignment.alignmentRoiId !== null && !a.rois.some((r) => r.id === s.alignment.alignmentRoiId);
      return {
        ...s,
        rois: a.rois,
        selectedRoiId: selected,
        alignment: alignmentLost ? { ...s.alignment, alignmentRoiId: null } : s.alignment,
        reference: a.clearReference ? null : s.reference,
        receipt: a.clearReference ? null : s.receipt,
        roiEvaluation: null,
        result: null,
      };
    }
    case "controlChanged":
      return { ...s, reference: null, roiEvaluation: null, result: null, receipt: null };
    case "setupReplaced":
      return {
        ...s,
        rois: a.rois,
        selectedRoiId: a.rois[0]?.id ?? null,
        addingRoi: false,
        reference: a.reference,
        comparison: a.comparison,
        alignment: a.alignment,
        brightnessRule: a.brightnessRule,
        roiEvaluation: null,
        result: null,
        receipt: null,
      };
  }
}
