// The inspector column of the active tab: its workflow steps, its panel, and the document tabs.
import { useLayoutEffect, useRef } from "react";
import { AutoMeasurementPanel } from "../auto/AutoMeasurementPanel";
import type { AutoHook } from "../auto/useAutoMeasurement";
import { CameraPanel } from "../camera/CameraPanel";
import type { CameraHook } from "../camera/useCamera";
import type { CameraStatus, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { InspectionPanel } from "../inspection/InspectionPanel";
import type { InspectionHook } from "../inspection/useInspection";
import { ActiveBatchLock } from "../kit/ActiveBatchLock";
import type { TabId, TabInfo } from "../kit/defaults";
import { WorkflowStatusSection } from "../kit/WorkflowStatusSection";
import { MeasurementPanel } from "../measurement/MeasurementPanel";
import type { ManualHook } from "../measurement/useManualMeasurement";
import { manualControl } from "../measurement/manualFocus";
import { focusWhenReady } from "../gateway/focusReturn";
import { DocumentPanels } from "./DocumentPanels";
import type { WorkspaceDocuments } from "./workspaceDocuments";
import type { WorkspaceView } from "./workspaceView";

export interface ShellInspectorProps {
  tab: TabInfo;
  activeTab: TabId;
  view: WorkspaceView;
  cameraStatus: CameraStatus;
  usingCamera: boolean;
  sourceOperationBusy: boolean;
  frameSize: Size;
  frameCounter: number;
  currentFrameReady: boolean;
  // The preview runs and the program behind the page answers.
  previewLive: boolean;
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
  camera: CameraHook;
  documents: WorkspaceDocuments;
  selectTab: (tab: TabId) => void;
  coreAnswering: boolean;
}

export function ShellInspector(p: ShellInspectorProps) {
  const { t } = useLocale();
  const { activeTab, view, documents, inspection, manual, auto } = p;
  const { inspectionModel, measurementModel, measuring, onAutoTab } = view;
  const activeBatch = documents.activeBatch !== null;
  const libraryBusy = documents.libraryBusy;
  const i = inspection.state;
  const m = manual.state;
  const a = auto.state;
  const batchLock = documents.activeBatch ? (
    <ActiveBatchLock recipeName={documents.activeBatch.recipeName} batchId={documents.activeBatch.batchId} onGoToRun={() => p.selectTab("workflow")} />
  ) : null;
  // One scroller serves every tab: a new tab's panel starts at its top, not at the offset the
  // last tab was left at (set before the paint, so the old offset never shows).
  const column = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (column.current) column.current.scrollTop = 0;
  }, [activeTab]);
  // The button leaves the page with its tab: the calibration's known distance, which the measure tab
  // opens on, takes the focus.
  const openCalibration = () => {
    manual.actions.selectTool("calibration");
    focusWhenReady(manualControl.knownDistance);
    p.selectTab("measure");
  };
  return (
    <aside className="inspector" ref={column} aria-label={t(p.tab.title)}>
      {activeTab === "camera" ? (
        <CameraPanel
          cameraStatus={p.cameraStatus}
          usingCamera={p.usingCamera}
          state={p.camera.state}
          sourceOperationBusy={p.sourceOperationBusy}
          activeBatch={activeBatch}
          batchLock={batchLock}
          actions={p.camera.actions}
          coreAnswering={p.coreAnswering}
        />
      ) : null}
      {activeTab === "inspect" ? (
        <>
          <WorkflowStatusSection
            title="INSPECTION WORKFLOW"
            state={inspectionModel.state}
            workflowLabel={inspectionModel.workflowLabel}
            busy={inspectionModel.busy}
            steps={inspectionModel.steps}
            batchLock={batchLock}
          />
          <InspectionPanel
            state={i}
            actions={inspection.actions}
            busy={i.busy || libraryBusy || activeBatch}
            frameSize={p.frameSize}
            usingCamera={p.usingCamera}
            frameCounter={p.frameCounter}
            currentFrameReady={p.currentFrameReady}
          />
        </>
      ) : null}
      {measuring ? (
        <WorkflowStatusSection
          title="MEASUREMENT WORKFLOW"
          extraClass="measurement-workflow-section"
          state={measurementModel.state}
          workflowLabel={measurementModel.workflowLabel}
          busy={measurementModel.busy}
          steps={measurementModel.workflowSteps}
          batchLock={batchLock}
        />
      ) : null}
      {activeTab === "measure" ? (
        <MeasurementPanel
          state={m}
          actions={manual.actions}
          busy={m.busy || libraryBusy || activeBatch}
          previewRunning={p.previewLive}
          coreAnswering={p.coreAnswering}
          frameSize={p.frameSize}
        />
      ) : null}
      {onAutoTab ? (
        <AutoMeasurementPanel
          state={a}
          actions={auto.actions}
          busy={a.busy || libraryBusy || activeBatch}
          currentFrameReady={p.currentFrameReady}
          frameSize={p.frameSize}
          calibration={m.calibration}
          calibrationQuality={m.calibrationQuality}
          onOpenCalibration={openCalibration}
        />
      ) : null}
      <DocumentPanels
        activeTab={activeTab}
        documents={documents}
        frameSize={p.frameSize}
        roiCount={i.rois.length}
        autoToolCount={a.tools.length}
        measurementCount={m.definitions.length}
        currentFrameReady={p.currentFrameReady}
        coreAnswering={p.coreAnswering}
        manualResults={m.results}
        onGoToRun={() => p.selectTab("workflow")}
      />
    </aside>
  );
}
