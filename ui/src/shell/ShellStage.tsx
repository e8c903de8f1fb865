// The stage of the active tab: the canvas with the layers the tab shows and the gestures it takes.
import type { AutoHook } from "../auto/useAutoMeasurement";
import type { CommandGateway } from "../gateway/commandGateway";
import type { CameraStatus, Size, SystemStatus } from "../gateway/records";
import type { InspectionHook } from "../inspection/useInspection";
import type { TabId } from "../kit/defaults";
import type { ManualHook } from "../measurement/useManualMeasurement";
import { InspectionCanvas } from "../stage/InspectionCanvas";
import { shownHint, stageHintFor } from "./stageView";
import type { usePreviewToggle } from "./usePreviewToggle";
import type { PreviewState } from "./useShellState";
import type { WorkspaceView } from "./workspaceView";

export interface ShellStageProps {
  activeTab: TabId;
  frameSize: Size;
  systemStatus: SystemStatus;
  cameraStatus: CameraStatus;
  preview: PreviewState;
  pullHeld: boolean;
  toggle: ReturnType<typeof usePreviewToggle>;
  view: WorkspaceView;
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
  getFrame: CommandGateway["getPreviewFrame"];
  coreAnswering: boolean;
}

export function ShellStage({ activeTab, frameSize, systemStatus, cameraStatus, preview, pullHeld, toggle, view, inspection, manual, auto, getFrame, coreAnswering }: ShellStageProps) {
  const { shown, layers, stageInputs, interactionMode, onAutoTab } = view;
  const i = inspection.state;
  const m = manual.state;
  const a = auto.state;
  return (
    <div className="stage">
      <InspectionCanvas
        frameSize={frameSize}
        running={preview.previewRunning && !pullHeld}
        frameAvailable={preview.resumedFrameAvailable}
        coreAnswering={coreAnswering}
        targetFps={systemStatus.targetFps}
        frameGeneration={preview.frameGeneration}
        isFrameGenerationCurrent={toggle.isFrameGenerationCurrent}
        pullGeneration={preview.pullGeneration}
        isPullGenerationCurrent={toggle.isPullGenerationCurrent}
        captureFps={cameraStatus.measuredFps ?? null}
        rois={layers.inspection ? (shown?.rois ?? i.rois) : null}
        selectedRoiId={activeTab === "inspect" ? i.selectedRoiId : null}
        roiResults={activeTab === "inspect" ? (i.result?.roiResults ?? null) : null}
        interactionMode={interactionMode}
        calibration={layers.calibration ? (shown ? shown.calibration : m.calibration) : null}
        measurements={layers.manualMeasurement ? (shown?.measurements ?? m.definitions) : null}
        measurementResults={activeTab === "measure" ? m.results : null}
        pendingMeasurementPoints={activeTab === "measure" ? m.pendingPoints : null}
        autoMeasurementTools={layers.autoMeasurement ? (shown?.autoTools ?? a.tools) : null}
        autoMeasurementResults={onAutoTab ? (a.result?.results ?? null) : null}
        autoMeasurementEdgePreview={onAutoTab && a.edgePreview?.toolId === a.selectedToolId ? a.edgePreview : null}
        selectedAutoMeasurementToolId={onAutoTab ? a.selectedToolId : null}
        resultStatus={activeTab === "inspect" && (i.result?.decision === "ok" || i.result?.decision === "ng") ? i.result.decision : null}
        interactionHint={
          shown
            ? shownHint(shown, frameSize)
            : stageHintFor({ ...stageInputs, autoPending: a.pendingKind !== null, autoRedrawing: a.redrawingToolId !== null })
        }
        getFrame={getFrame}
        onFrame={toggle.handlePaintedFrame}
        onError={toggle.onPullError}
        onRoiCreate={inspection.actions.createRoiFromStage}
        onRoiSelect={inspection.actions.selectRoi}
        onInteractionStart={activeTab === "measure" ? manual.actions.checkFrameOnScreen : undefined}
        onImagePoint={(point) => void manual.actions.placePoint(point)}
        onMeasurementRect={onAutoTab ? auto.actions.applySearchRoiRect : (rect) => void manual.actions.measureRectangle(rect)}
      />
    </div>
  );
}
