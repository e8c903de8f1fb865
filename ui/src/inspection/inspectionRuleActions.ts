// The alignment, the reference comparison and the brightness rule the inspection applies.
import type { BrightnessInspectionSettings, ReferenceComparisonSettings } from "../gateway/records";
import { defaultBrightnessRule } from "../kit/defaults";
import type { InspectionContext } from "./inspectionContext";
import { limitAlignmentField, type AlignmentNumberKey } from "./inspectionSettings";

export function chooseAlignmentRoi(ctx: InspectionContext, roiId: string | null) {
  ctx.port.counters.workspaceEpoch += 1;
  ctx.dispatch({ type: "alignmentRoiChosen", roiId });
}

export function switchAlignment(ctx: InspectionContext, enabled: boolean) {
  ctx.dispatch({ type: "alignmentSwitched", enabled });
}

export function setAlignmentNumber(ctx: InspectionContext, key: AlignmentNumberKey, value: number) {
  ctx.dispatch({ type: "alignmentChanged", changes: limitAlignmentField(key, value) });
}

export function setLocalRefinement(ctx: InspectionContext, enabled: boolean) {
  ctx.dispatch({ type: "alignmentChanged", changes: { localRefinementEnabled: enabled } });
}

// Taken as typed: the core refuses what it cannot compare with, and that refusal is shown.
export function changeComparison(ctx: InspectionContext, changes: Partial<ReferenceComparisonSettings>) {
  ctx.dispatch({ type: "comparisonChanged", changes });
}

export function setBrightnessRule(ctx: InspectionContext, rule: BrightnessInspectionSettings) {
  ctx.port.counters.workspaceEpoch += 1;
  ctx.dispatch({ type: "brightnessRuleChanged", rule });
}

export function resetBrightnessRule(ctx: InspectionContext) {
  setBrightnessRule(ctx, defaultBrightnessRule);
}
