// The number fields of alignment with their ranges: typed values are limited (and rounded where
// the setting counts pixels) before they are stored.
import type { AlignmentSettings } from "../gateway/records";
import { limitField, type LimitedField } from "../kit/limits";

export type AlignmentNumberKey = "maximumSearchRangePixels" | "minimumScore" | "localSearchRangePixels" | "minimumLocalMatchScore";

export interface AlignmentNumberField extends LimitedField<AlignmentNumberKey> {
  local: boolean;
}

export const alignmentNumberFields: readonly AlignmentNumberField[] = [
  { key: "maximumSearchRangePixels", label: "SEARCH ± PX", min: 10, max: 1000, step: 1, whole: true, local: false },
  { key: "minimumScore", label: "MIN SCORE", min: 0, max: 1, step: 0.01, whole: false, local: false },
  { key: "localSearchRangePixels", label: "LOCAL ± PX", min: 0, max: 50, step: 1, whole: true, local: true },
  { key: "minimumLocalMatchScore", label: "LOCAL SCORE", min: 0, max: 1, step: 0.01, whole: false, local: true },
];

export function limitAlignmentField(key: AlignmentNumberKey, value: number): Partial<AlignmentSettings> {
  const field = alignmentNumberFields.find((f) => f.key === key) as AlignmentNumberField;
  return { [key]: limitField(field, value) };
}
