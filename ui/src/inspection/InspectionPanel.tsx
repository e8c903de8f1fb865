// The inspect tab's inspector: ROIs, alignment, reference, the brightness rule (native cameras
// only) and the result details, in that order.
import type { Size } from "../gateway/records";
import type { InspectionActions } from "./inspectionActions";
import type { InspectionState } from "./inspectionState";
import { AlignmentSection } from "./AlignmentSection";
import { BrightnessSection } from "./BrightnessSection";
import { ReferenceSection } from "./ReferenceSection";
import { ResultDetails } from "./ResultDetails";
import { RoiSection } from "./RoiSection";

export function InspectionPanel({
  state,
  actions,
  busy,
  frameSize,
  usingCamera,
  frameCounter,
  currentFrameReady,
}: {
  state: InspectionState;
  actions: InspectionActions;
  busy: boolean;
  frameSize: Size | null;
  usingCamera: boolean;
  frameCounter: number;
  currentFrameReady: boolean;
}) {
  return (
    <>
      <RoiSection
        rois={state.rois}
        selectedRoiId={state.selectedRoiId}
        addingRoi={state.addingRoi}
        busy={busy}
        frameSize={frameSize}
        actions={actions}
      />
      <AlignmentSection rois={state.rois} alignment={state.alignment} busy={busy} actions={actions} />
      <ReferenceSection
        reference={state.reference}
        comparison={state.comparison}
        busy={busy}
        frameSize={frameSize}
        frameCounter={frameCounter}
        currentFrameReady={currentFrameReady}
        actions={actions}
      />
      {usingCamera ? (
        <BrightnessSection
          rule={state.brightnessRule}
          evaluation={state.roiEvaluation}
          busy={busy}
          roiSelected={state.selectedRoiId !== null}
          currentFrameReady={currentFrameReady}
          actions={actions}
        />
      ) : null}
      <ResultDetails result={state.result} comparison={state.comparison} receipt={state.receipt} busy={busy} actions={actions} />
    </>
  );
}
