// The root of the interface: the shell and preview state, the counters that recognise late
// answers, the timers, invalidation and the refresh after a source change. The panels' state
// lives in their hooks, called here; the shell changes a panel only through its transitions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AutoMeasurementPanel } from "../auto/AutoMeasurementPanel";
import { useAutoMeasurement, type AutoHook } from "../auto/useAutoMeasurement";
import type { CameraLinks } from "../camera/cameraActions";
import { CameraPanel } from "../camera/CameraPanel";
import { isOrientationControl } from "../camera/cameraRules";
import { useCamera, type CameraHook } from "../camera/useCamera";
import type { CommandGateway } from "../gateway/commandGateway";
import type { CameraStatus, Size, SystemStatus } from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import { useLocale } from "../i18n/LocaleProvider";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { applyTextSize, readStoredTextSize, storeTextSize, type TextSize } from "../i18n/textSize";
import { buildInspectionDashboard } from "../inspection/inspectionDashboard";
import { InspectionDashboard } from "../inspection/InspectionDashboard";
import { InspectionPanel } from "../inspection/InspectionPanel";
import { RunInspectionButton } from "../inspection/RunInspectionButton";
import { useInspection, type InspectionHook } from "../inspection/useInspection";
import { buildMeasurementDashboard } from "../measurement/measurementDashboard";
import { MeasurementDashboard } from "../measurement/MeasurementDashboard";
import { MeasurementPanel } from "../measurement/MeasurementPanel";
import { useManualMeasurement, type ManualHook } from "../measurement/useManualMeasurement";
import { InspectionCanvas } from "../stage/InspectionCanvas";
import { sourceOperationBusy as anySourceOperation } from "./busyFlags";
import { ConfigurationLayerControls } from "./ConfigurationLayerControls";
import { ContextDashboard } from "./ContextDashboard";
import { createPanelLinks, panelsFingerprint } from "./panelLinks";
import { createShellCounters, invalidateFrameCounters, notePaintedFrame } from "../kit/counters";
import { allTabs, defaultLayerVisibility, type LayerVisibility, type TabId } from "../kit/defaults";
import { OrientationConfirmationDialog } from "../kit/OrientationConfirmationDialog";
import { ReplaceConfigurationDialog } from "../kit/ReplaceConfigurationDialog";
import { fixed } from "../i18n/format";
import { BootScreen } from "./BootScreen";
import { Rail } from "./Rail";
import { StageFooter } from "./StageFooter";
import { StatusBar } from "./StatusBar";
import { TopBar } from "./TopBar";
import { noReportNames, type FrameFacts, type ShellPort } from "../kit/shellPort";
import { refreshAfterSourceChange } from "../camera/sourceChange";
import {
  interactionModeFor,
  shownConfiguration,
  shownDescription,
  shownHint,
  shownLayerCounts,
  shownLayers,
  stageHintFor,
  visibleLayers,
} from "./stageView";
import { WorkflowStatusSection } from "../kit/WorkflowStatusSection";
import { ActiveBatchLock } from "../kit/ActiveBatchLock";
import { DocumentDashboards } from "./DocumentDashboards";
import { DocumentPanels } from "./DocumentPanels";
import { useWorkspaceDocuments } from "./useWorkspaceDocuments";
import type { AutoMeasurementBatchResult, ReferenceInspectionResult } from "../gateway/records";

const pullErrorText = "Unable to read the preview frame.";

interface Panels {
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
  camera: CameraHook;
}

const sizeOf = (s: SystemStatus | null): Size | null => (s ? { width: s.frameWidth, height: s.frameHeight } : null);

export function AppShell({ gateway }: { gateway: CommandGateway }) {
  const { t, show } = useLocale();

  // shell
  const [textSize, setTextSizeState] = useState<TextSize>(() => readStoredTextSize());
  const [systemStatus, setSystemStatus] = useState<SystemStatus | null>(null);
  const [cameraStatus, setCameraStatus] = useState<CameraStatus | null>(null);
  const [activeTab, setActiveTab] = useState<TabId>("camera");
  const [globalError, setGlobalError] = useState<DeferredMessage | null>(null);
  const [snapshotMessage, setSnapshotMessage] = useState<DeferredMessage | null>(null);
  const [layerVisibility, setLayerVisibility] = useState<LayerVisibility>(defaultLayerVisibility);

  // preview
  const [previewRunning, setPreviewRunningState] = useState(true);
  const [previewToggleInFlight, setPreviewToggleInFlight] = useState(false);
  const [frameCounter, setFrameCounter] = useState(0);
  const [resumedFrameAvailable, setResumedFrameAvailable] = useState(false);
  const [frameGeneration, setFrameGeneration] = useState(0);
  const [pullGeneration, setPullGeneration] = useState(0);

  // Counters and the latest rendered values that actions read between renders.
  const counters = useRef(createShellCounters()).current;
  const latest = useRef({ systemStatus, cameraStatus, globalError });
  latest.current = { systemStatus, cameraStatus, globalError };
  const panelsRef = useRef<Panels | null>(null);
  const documentsFingerprint = useRef<(() => string) | null>(null);
  const documentsBusy = useRef({ library: false, activeBatch: false });
  const panels = () => panelsRef.current as Panels;

  const port = useMemo<ShellPort>(() => {
    const facts = (): FrameFacts => {
      const status = latest.current.systemStatus;
      const camera = latest.current.cameraStatus?.activeCamera?.name ?? null;
      const synthetic = status?.frameSource === "synthetic";
      return {
        frameSize: sizeOf(status),
        synthetic,
        activeCameraName: camera,
        frameSourceName: camera ?? (synthetic ? "Synthetic camera" : "Native camera"),
      };
    };
    // The recipe fields count too; until the documents hook has run the panels alone describe the setup.
    const fingerprint = () => documentsFingerprint.current?.() ?? panelsFingerprint(panels(), sizeOf(latest.current.systemStatus));
    return { gateway, counters, fingerprint, setGlobalError, setSnapshotMessage, facts, reportNames: () => noReportNames, now: Date.now };
  }, [gateway, counters]);

  const invalidateFrames = useCallback(
    (forgetDisplayed: boolean, forgetFrozen: boolean = forgetDisplayed) => {
      invalidateFrameCounters(counters, forgetDisplayed, forgetFrozen);
      setPullGeneration(counters.pullGeneration);
      setFrameGeneration(counters.frameGeneration);
      if (forgetDisplayed) setResumedFrameAvailable(false);
    },
    [counters],
  );

  const links = useMemo(() => {
    const shared = createPanelLinks(panels, counters, () => documentsBusy.current.library || documentsBusy.current.activeBatch);
    const camera: CameraLinks = {
      cameraStatus: () => latest.current.cameraStatus,
      setCameraStatus,
      invalidateFrames,
      startPreview: async () => {
        const state = await gateway.setPreviewRunning(true);
        counters.previewRunning = state.running;
        setPreviewRunningState(state.running);
      },
      refreshAfterSourceChange: (options, knownControls) =>
        refreshAfterSourceChange(
          port,
          {
            systemStatus: () => latest.current.systemStatus,
            setSystemStatus,
            ...shared.sourceChange,
            resetFrameCounter: () => {
              counters.frameCount = 0;
              counters.frameCountShownAt = 0;
              setFrameCounter(0);
            },
          },
          options,
          knownControls,
        ),
      sourceOperationBusy: () => sourceBusyRef.current,
      activeBatch: () => documentsBusy.current.activeBatch,
      controlChanged: shared.controlChanged,
      setInspectionBusy: (busy) => panels().inspection.actions.setBusy(busy),
    };
    return { manual: shared.manual, auto: shared.auto, camera };
  }, [gateway, counters, port, invalidateFrames]);

  const inspection = useInspection(port);
  const manual = useManualMeasurement(port, links.manual, systemStatus);
  const auto = useAutoMeasurement(port, links.auto);
  const usingCamera = systemStatus?.frameSource === "native-camera";
  const camera = useCamera(port, links.camera, systemStatus !== null && cameraStatus !== null, usingCamera, resumedFrameAvailable);
  panelsRef.current = { inspection, manual, auto, camera };

  const documents = useWorkspaceDocuments({
    gateway,
    systemStatus,
    frameSourceName: port.facts().frameSourceName,
    currentFrameReady: previewRunning && resumedFrameAvailable,
    activeTab,
    setup: {
      rois: inspection.state.rois,
      reference: inspection.state.reference,
      comparison: inspection.state.comparison,
      brightnessRule: inspection.state.brightnessRule,
      alignment: inspection.state.alignment,
      calibration: manual.state.calibration,
      manualMeasurements: manual.state.definitions,
      autoTools: auto.state.tools,
      selectedToolId: auto.state.selectedToolId,
    },
    workspaceEpoch: {
      get current() {
        return counters.workspaceEpoch;
      },
      set current(value: number) {
        counters.workspaceEpoch = value;
      },
    },
    setGlobalError,
    applySetup: (setup, clear) => {
      const i = inspection.store.getState();
      inspection.actions.replaceSetup({
        rois: setup.rois ?? i.rois,
        reference: setup.reference !== undefined ? setup.reference : i.reference,
        comparison: setup.comparison ?? i.comparison,
        alignment: setup.alignment ?? i.alignment,
        brightnessRule: setup.brightnessRule ?? i.brightnessRule,
      });
      if (setup.calibration !== undefined) manual.actions.loadCalibration(setup.calibration);
      if (setup.autoTools) auto.actions.replaceTools(setup.autoTools, setup.selectedToolId ?? null);
      if (clear.autoResults) auto.actions.resultsInvalidated();
    },
    restoreManual: (definitions, calibration, isWanted) => {
      const frameSize = sizeOf(latest.current.systemStatus);
      if (!frameSize) return Promise.resolve(false);
      return manual.actions.restoreManualMeasurements({
        definitions,
        calibration,
        frameSize,
        isWanted,
        displayedFrameOnly: false,
        configurationEpoch: counters.configurationEpoch,
      });
    },
    // A workflow run measured the current frame: its results become the workspace's.
    applyWorkspaceResults: (result) => {
      if (result.inspectionResult) inspection.store.dispatch({ type: "inspected", result: result.inspectionResult as ReferenceInspectionResult });
      if (result.autoMeasurementResult) auto.store.dispatch({ type: "resultShown", result: result.autoMeasurementResult as unknown as AutoMeasurementBatchResult });
    },
    jobReportInputs: () => ({
      inspectionResult: inspection.store.getState().result,
      manualMeasurementResults: manual.store.getState().results,
      autoMeasurementResult: auto.store.getState().result,
      inspectionArtifacts: inspection.store.getState().receipt,
      manualMeasurementArtifacts: manual.store.getState().receipt,
    }),
    switchTab: setActiveTab,
  });
  documentsFingerprint.current = documents.fingerprintNow;
  const activeBatch = documents.activeBatch !== null;
  const libraryBusy = documents.libraryBusy;
  documentsBusy.current = { library: libraryBusy, activeBatch };
  const sourceOperationBusy = anySourceOperation({
    inspectionBusy: inspection.state.busy,
    manualBusy: manual.state.busy,
    autoBusy: auto.state.busy,
    workflowBusy: documents.run.workflowTokens.length > 0,
    batchBusy: documents.run.batchTokens.length > 0,
    libraryBusy,
    controlBeingApplied: camera.state.controlBusyId !== null,
  });
  const sourceBusyRef = useRef(sourceOperationBusy);
  sourceBusyRef.current = sourceOperationBusy;
  const anythingBusy = previewToggleInFlight || camera.state.busy || sourceOperationBusy;
  const pullHeld = previewToggleInFlight || camera.state.busy || camera.state.controlBusyId !== null;
  const currentFrameReady = previewRunning && resumedFrameAvailable;
  const frameSourceName = port.facts().frameSourceName;

  useEffect(() => applyTextSize(textSize), [textSize]);
  const chooseTextSize = useCallback((size: TextSize) => {
    setTextSizeState(size);
    storeTextSize(size);
  }, []);

  // Start-up: both statuses or neither; a failure stays on the boot screen with its text.
  useEffect(() => {
    let alive = true;
    Promise.all([gateway.getSystemStatus(), gateway.getCameraStatus()]).then(
      ([system, status]) => {
        if (!alive) return;
        setSystemStatus(system);
        setCameraStatus(status);
      },
      (error) => {
        if (alive) setGlobalError(mapCommandError(error));
      },
    );
    return () => {
      alive = false;
    };
  }, [gateway]);

  // Camera status poll while a native camera is the frame source.
  useEffect(() => {
    if (!usingCamera) return undefined;
    let alive = true;
    const poll = () =>
      gateway.getCameraStatus().then(
        (status) => alive && setCameraStatus(status),
        (error) => alive && camera.store.dispatch({ type: "messageShown", message: mapCommandError(error) }),
      );
    void poll();
    const timer = setInterval(poll, 1000);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [usingCamera, gateway, camera.store]);

  const isFrameGenerationCurrent = useCallback((g: number) => g === counters.frameGeneration, [counters]);
  const isPullGenerationCurrent = useCallback((g: number) => g === counters.pullGeneration, [counters]);
  const onPullError = useCallback((message: string) => setGlobalError(message), []);

  const togglePreview = async () => {
    if (anythingBusy) return;
    const wish = !counters.previewRunning;
    if (wish) invalidateFrames(true, false);
    else {
      // Pausing keeps the frame on screen as evidence: only the epoch and the pull move on.
      counters.workspaceEpoch += 1;
      counters.pullGeneration += 1;
      setPullGeneration(counters.pullGeneration);
    }
    setPreviewToggleInFlight(true);
    setGlobalError(null);
    try {
      const state = await gateway.setPreviewRunning(wish);
      counters.previewRunning = state.running;
      setPreviewRunningState(state.running);
      if (state.running) {
        counters.latestEvidenceId = null;
        manual.actions.setMessage("Live display resumed. Existing measurement evidence remains available while you continue on the live preview.");
      } else {
        manual.actions.setMessage(
          counters.latestEvidenceId
            ? "Preview paused from Camera or Inspection. Open Measure to resume live video automatically."
            : "Waiting for a preview frame.",
        );
      }
    } catch (error) {
      setGlobalError(mapCommandError(error));
      if (wish) {
        manual.actions.setMessage(
          "Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.",
        );
      }
    } finally {
      setPreviewToggleInFlight(false);
    }
  };
  const togglePreviewRef = useRef(togglePreview);
  togglePreviewRef.current = togglePreview;

  // Measure resumes a paused preview once per visit.
  useEffect(() => {
    if (activeTab !== "measure") {
      counters.measureResumeTried = false;
      return;
    }
    if (!previewRunning && !anythingBusy && !counters.measureResumeTried) {
      counters.measureResumeTried = true;
      void togglePreviewRef.current();
    }
  }, [activeTab, previewRunning, anythingBusy, counters]);

  const handlePaintedFrame = useCallback(
    (evidenceId: string, generation: number) => {
      if (!notePaintedFrame(counters, evidenceId, generation)) return;
      setResumedFrameAvailable(counters.resumedFrame);
      if (counters.pendingRestore) void panels().manual.actions.restorePendingOnFrame();
      const now = performance.now();
      if (counters.frameCount === 1 || now - counters.frameCountShownAt >= 1000) {
        counters.frameCountShownAt = now;
        setFrameCounter(counters.frameCount);
        if (latest.current.globalError === pullErrorText) setGlobalError(null);
      }
    },
    [counters],
  );

  const selectTab = (tab: TabId) => {
    if (activeTab === "autoMeasure" && tab !== "autoMeasure") auto.actions.leaveTab();
    if (activeTab === "inspect" && tab !== "inspect") inspection.actions.leaveTab();
    if (activeTab === "measure" && tab !== "measure") manual.actions.leaveTab();
    if (tab === "measure") manual.actions.tabEntered();
    if (tab === "autoMeasure") auto.actions.tabEntered();
    setActiveTab(tab);
    documents.tabOpened(tab);
  };

  // Keyboard: one window listener, by physical key.
  const keyState = useRef({ activeTab, anythingBusy });
  keyState.current = { activeTab, anythingBusy };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { activeTab: tab, anythingBusy: busy } = keyState.current;
      const p = panels();
      if (event.code === "Escape") {
        if (tab === "measure") p.manual.actions.cancelInput();
        else if (tab === "autoMeasure") p.auto.actions.cancelEditing();
        else if (tab === "inspect") p.inspection.actions.cancelAddMode();
        return;
      }
      if (event.code === "Space" && (tab === "camera" || tab === "inspect") && !busy) {
        const tag = (event.target as Element | null)?.tagName?.toLowerCase();
        if (tag === "input" || tag === "textarea" || tag === "button" || tag === "select") return;
        event.preventDefault();
        void togglePreviewRef.current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (!systemStatus || !cameraStatus) {
    return <BootScreen error={globalError ? show(globalError) : null} />;
  }

  const tab = allTabs.find((x) => x.id === activeTab) ?? allTabs[0];
  const title = activeTab === "inspect" && usingCamera ? "Camera Preview" : tab.title;
  const frameSize = { width: systemStatus.frameWidth, height: systemStatus.frameHeight };
  const i = inspection.state;
  const m = manual.state;
  const a = auto.state;
  const shown = shownConfiguration(
    activeTab,
    { frameSize, rois: i.rois, calibration: m.calibration, measurements: m.definitions, autoTools: a.tools },
    documents.recipe.preview,
    documents.project,
  );
  const layers = shown ? shownLayers(shown, frameSize, layerVisibility) : visibleLayers(activeTab, layerVisibility);
  const stageInputs = {
    activeTab,
    activeBatch,
    addingRoi: i.addingRoi,
    autoDrawing: a.pendingKind !== null || a.redrawingToolId !== null,
    rectangleTool: m.tool === "rectangle",
  };
  const interactionMode = interactionModeFor(stageInputs);
  const onAutoTab = activeTab === "autoMeasure";
  const measuring = activeTab === "measure" || onAutoTab;
  const inspectionModel = buildInspectionDashboard({
    busy: i.busy && i.reference !== null,
    rois: i.rois,
    alignment: i.alignment,
    reference: i.reference,
    result: i.result,
    receipt: i.receipt,
  });
  const measurementModel = buildMeasurementDashboard({
    mode: onAutoTab ? "auto" : "manual",
    previewRunning,
    busy: onAutoTab ? a.busy : m.busy,
    calibration: m.calibration,
    calibrationQuality: m.calibrationQuality,
    manualMeasurements: m.definitions,
    manualResults: m.results,
    manualReport: m.receipt,
    autoTools: a.tools,
    selectedAutoToolId: a.selectedToolId,
    autoResult: a.result,
    recipeSaved: documents.recipe.loaded !== null && !documents.unsaved.recipe,
  });
  const inspectionBusy = i.busy || libraryBusy || activeBatch;
  const manualBusy = m.busy || libraryBusy || activeBatch;
  const autoBusy = a.busy || libraryBusy || activeBatch;
  const batchLock = documents.activeBatch ? (
    <ActiveBatchLock recipeName={documents.activeBatch.recipeName} batchId={documents.activeBatch.batchId} onGoToRun={() => selectTab("workflow")} />
  ) : null;
  const openCalibration = () => {
    manual.actions.selectTool("calibration");
    selectTab("measure");
  };

  return (
    <div className="app-shell">
      <TopBar
        activeTab={activeTab}
        systemStatus={systemStatus}
        cameraStatus={cameraStatus}
        textSize={textSize}
        onTextSize={chooseTextSize}
        recipeName={documents.recipe.loaded?.draft.name ?? null}
        projectName={documents.project.loaded?.draft.name ?? null}
        mode={documents.workspaceRecipe?.draft.mode ?? "draft"}
        modeState={documents.modeState}
      />
      <Rail activeTab={activeTab} onSelect={selectTab} onUserManual={() => gateway.openUserManual().catch((e) => setGlobalError(mapCommandError(e)))} />
      <main className="workspace has-result-dashboard">
        <header className="workspace-heading">
          <div>
            <p className="eyebrow">{t(tab.eyebrow)}</p>
            <h1 title={t(title)}>{t(title)}</h1>
          </div>
          <div className="workspace-actions">
            <button type="button" className="secondary-button" disabled={i.busy || !currentFrameReady} onClick={() => void camera.actions.saveFrame()}>
              <span className="scan-icon" aria-hidden="true" />
              {t("Save frame")}
            </button>
            {activeTab === "camera" || activeTab === "inspect" ? (
              <button type="button" className="primary-button" disabled={anythingBusy} onClick={() => void togglePreview()}>
                <span className={previewRunning ? "pause-icon" : "play-icon"} aria-hidden="true" />
                {t(previewRunning ? "Pause preview" : "Resume preview")}
              </button>
            ) : null}
            {activeTab === "inspect" ? (
              <RunInspectionButton state={i} currentFrameReady={currentFrameReady} onRun={() => void inspection.actions.runInspection()} />
            ) : null}
          </div>
        </header>
        <div className="stage">
          <InspectionCanvas
            frameSize={frameSize}
            running={previewRunning && !pullHeld}
            frameAvailable={resumedFrameAvailable}
            targetFps={systemStatus.targetFps}
            frameGeneration={frameGeneration}
            isFrameGenerationCurrent={isFrameGenerationCurrent}
            pullGeneration={pullGeneration}
            isPullGenerationCurrent={isPullGenerationCurrent}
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
            getFrame={gateway.getPreviewFrame}
            onFrame={handlePaintedFrame}
            onError={onPullError}
            onRoiCreate={inspection.actions.createRoiFromStage}
            onRoiSelect={inspection.actions.selectRoi}
            onInteractionStart={activeTab === "measure" ? manual.actions.checkFrameOnScreen : undefined}
            onImagePoint={(point) => void manual.actions.placePoint(point)}
            onMeasurementRect={onAutoTab ? auto.actions.applySearchRoiRect : (rect) => void manual.actions.measureRectangle(rect)}
          />
        </div>
        {shown ? (
          <ConfigurationLayerControls
            visibility={layerVisibility}
            onChange={setLayerVisibility}
            counts={shownLayerCounts(shown)}
            description={shownDescription(shown, frameSize, documents.recipe.loaded !== null && documents.unsaved.recipe)}
          />
        ) : null}
        {activeTab === "camera" ? (
          <ContextDashboard
            title="CAMERA STATUS"
            state={usingCamera ? "ok" : "ready"}
            resultLabel={usingCamera ? "CONNECTED" : "SETUP"}
            message={
              usingCamera
                ? deferred("{source} is supplying live frames.", { source: deferred(frameSourceName, {}) })
                : "Discover and connect a camera, or continue with the synthetic source."
            }
            metrics={[
              { label: "Source", value: frameSourceName },
              { label: "Format", value: `${systemStatus.frameWidth} × ${systemStatus.frameHeight} @ ${systemStatus.targetFps} FPS` },
              { label: "Capture", value: `${fixed(cameraStatus.measuredFps, 1)} FPS` },
            ]}
          />
        ) : null}
        {activeTab === "inspect" ? <InspectionDashboard model={inspectionModel} /> : null}
        {measuring ? <MeasurementDashboard model={measurementModel} /> : null}
        <DocumentDashboards
          activeTab={activeTab}
          documents={documents}
          roiCount={i.rois.length}
          autoToolCount={a.tools.length}
          measurementCount={m.definitions.length}
        />
        <StageFooter activeTab={activeTab} interactionMode={interactionMode} previewRunning={previewRunning} frameCounter={frameCounter} />
        <p className="snapshot-message" role="status" title={snapshotMessage ? show(snapshotMessage) : undefined}>
          {snapshotMessage ? show(snapshotMessage) : ""}
        </p>
      </main>
      <aside className="inspector" aria-label={t(tab.title)}>
        {activeTab === "camera" ? (
          <CameraPanel
            cameraStatus={cameraStatus}
            usingCamera={usingCamera}
            state={camera.state}
            sourceOperationBusy={sourceOperationBusy}
            activeBatch={activeBatch}
            actions={camera.actions}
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
              busy={inspectionBusy}
              frameSize={frameSize}
              usingCamera={usingCamera}
              frameCounter={frameCounter}
              currentFrameReady={currentFrameReady}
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
          <MeasurementPanel state={m} actions={manual.actions} busy={manualBusy} previewRunning={previewRunning} frameSize={frameSize} />
        ) : null}
        {onAutoTab ? (
          <AutoMeasurementPanel
            state={a}
            actions={auto.actions}
            busy={autoBusy}
            currentFrameReady={currentFrameReady}
            frameSize={frameSize}
            calibration={m.calibration}
            calibrationQuality={m.calibrationQuality}
            onOpenCalibration={openCalibration}
          />
        ) : null}
        <DocumentPanels
          activeTab={activeTab}
          documents={documents}
          frameSize={frameSize}
          roiCount={i.rois.length}
          autoToolCount={a.tools.length}
          measurementCount={m.definitions.length}
          currentFrameReady={currentFrameReady}
          manualResults={m.results}
          onGoToRun={() => selectTab("workflow")}
        />
      </aside>
      <StatusBar cameraStatus={cameraStatus} globalError={globalError} appVersion={systemStatus.appVersion} />
      {documents.replaceDialog ? <ReplaceConfigurationDialog {...documents.replaceDialog} /> : null}
      {camera.state.awaitingConfirmation ? (
        <OrientationConfirmationDialog
          form={isOrientationControl(camera.state.awaitingConfirmation.id) ? "orientation" : "control"}
          onCancel={() => camera.actions.askConfirmation(null)}
          onConfirm={() => {
            const control = camera.state.awaitingConfirmation;
            camera.actions.askConfirmation(null);
            if (control) void camera.actions.applyControl(control);
          }}
        />
      ) : null}
    </div>
  );
}
