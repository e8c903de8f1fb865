// "Run inspection" in the inspect tab's workspace actions.
import { useLocale } from "../i18n/LocaleProvider";
import type { InspectionState } from "./inspectionState";
import { Label } from "../kit/Label";

export function RunInspectionButton({
  state,
  currentFrameReady,
  onRun,
}: {
  state: InspectionState;
  currentFrameReady: boolean;
  onRun: () => void;
}) {
  const { t } = useLocale();
  const count = state.rois.length;
  const tooltip = !state.reference
    ? t("Capture a Reference before running Inspection.")
    : count === 1
      ? t("Compare the current frame with the captured reference in this ROI.")
      : t("Compare the current frame with the captured reference across all {count} ROIs.", { count });
  return (
    <button
      type="button"
      className="primary-button"
      title={tooltip}
      aria-busy={state.busy}
      disabled={state.busy || !currentFrameReady || state.selectedRoiId === null || !state.reference}
      onClick={onRun}
    >
      <span className="scan-icon" aria-hidden="true" />
      <Label text={t(state.busy ? "Analyzing…" : "Run inspection")} />
    </button>
  );
}
