// The root of the interface: it composes the shell's state and port, one hook per panel (the
// recipe and project tabs and the run station over the document ports they share), and lays out
// the regions around the stage. The panels' state lives in their hooks; the shell changes a panel
// only through its transitions.
import { useAutoMeasurement } from "../auto/useAutoMeasurement";
import { useCamera } from "../camera/useCamera";
import type { CommandGateway } from "../gateway/commandGateway";
import { mapCommandError } from "../i18n/commandErrors";
import { useLocale } from "../i18n/LocaleProvider";
import { InspectionDashboard } from "../inspection/InspectionDashboard";
import { useInspection } from "../inspection/useInspection";
import { allTabs, type TabId } from "../kit/defaults";
import { MeasurementDashboard } from "../measurement/MeasurementDashboard";
import { useManualMeasurement } from "../measurement/useManualMeasurement";
import { useProjects } from "../projects/useProjects";
import { useRecipes } from "../recipes/useRecipes";
import { useRunStation } from "../run/useRunStation";
import { BootScreen } from "./BootScreen";
import { sourceOperationBusy as anySourceOperation, previewNow } from "./busyFlags";
import { CameraDashboard } from "./CameraDashboard";
import { ConfigurationLayerControls } from "./ConfigurationLayerControls";
import { DocumentDashboards } from "./DocumentDashboards";
import { Rail } from "./Rail";
import { ShellDialogs } from "./ShellDialogs";
import { ShellInspector } from "./ShellInspector";
import { ShellStage } from "./ShellStage";
import { StageFooter } from "./StageFooter";
import { shownDescription, shownLayerCounts } from "./stageView";
import { StatusBar } from "./StatusBar";
import { TopBar } from "./TopBar";
import { useDocumentPorts } from "./useDocumentPorts";
import { usePreviewToggle } from "./usePreviewToggle";
import { useReplaceGuard } from "./useReplaceGuard";
import { useShellKeys } from "./useShellKeys";
import { useShellPort } from "./useShellPort";
import { usePreviewState, useShellState } from "./useShellState";
import { useStatusReads } from "./useStatusReads";
import { servedManualPath } from "./userManual";
import { WorkspaceHeading } from "./WorkspaceHeading";
import { unsavedDocuments, workspaceDocuments } from "./workspaceDocuments";
import { workspaceTitle, workspaceView } from "./workspaceView";

export function AppShell({ gateway }: { gateway: CommandGateway }) {
  const { show, locale } = useLocale();
  const shell = useShellState();
  const preview = usePreviewState();
  const { systemStatus, cameraStatus, activeTab, globalError, snapshotMessage, layerVisibility } = shell;
  const { counters, latest, panelsRef, panels, documentsFingerprint, documentsBusy, sourceBusy, port, invalidateFrames, links } = useShellPort(
    gateway,
    shell,
    preview,
  );

  const inspection = useInspection(port);
  const manual = useManualMeasurement(port, links.manual, systemStatus);
  const auto = useAutoMeasurement(port, links.auto);
  const usingCamera = systemStatus?.frameSource === "native-camera";
  const camera = useCamera(port, links.camera, systemStatus !== null && cameraStatus !== null, usingCamera, preview.resumedFrameAvailable);
  panelsRef.current = { inspection, manual, auto, camera };

  const openUserManual = () => {
    const served = servedManualPath(window.location.protocol, locale);
    if (served) {
      window.open(served, "_blank", "noopener");
      return;
    }
    gateway.openUserManual().catch((e) => shell.setGlobalError(mapCommandError(e)));
  };

  const frameSourceName = port.facts().frameSourceName;
  const docPorts = useDocumentPorts({
    gateway,
    shell,
    preview,
    counters,
    frameSourceName,
    latestSystemStatus: () => latest.current.systemStatus,
    inspection,
    manual,
    auto,
  });
  const projects = useProjects(docPorts.libraryPort);
  const recipes = useRecipes(docPorts.libraryPort, (r) => docPorts.workspaceWith(r, projects.store.getState()));
  const runStation = useRunStation(docPorts.runPort, {
    recipe: recipes.state.loaded,
    recipeUnsaved: recipes.unsaved,
    frameSourceName,
    tabShown: activeTab === "workflow",
    fingerprint: recipes.fingerprint,
  });
  docPorts.hooks.current = { recipes, projects, runStation };
  const unsaved = unsavedDocuments(recipes, projects);
  const replace = useReplaceGuard(unsaved, activeTab, shell.setActiveTab, recipes, projects);
  const documents = workspaceDocuments({ recipes, projects, runStation, unsaved, replace, systemStatus, fingerprintNow: docPorts.fingerprintNow });
  documentsFingerprint.current = documents.fingerprintNow;
  const activeBatch = documents.activeBatch !== null;
  documentsBusy.current = { library: documents.libraryBusy, activeBatch };
  const sourceOperationBusy = anySourceOperation({
    inspectionBusy: inspection.state.busy,
    manualBusy: manual.state.busy,
    autoBusy: auto.state.busy,
    workflowBusy: documents.run.workflowTokens.length > 0,
    batchBusy: documents.run.batchTokens.length > 0,
    libraryBusy: documents.libraryBusy,
    controlBeingApplied: camera.state.controlBusyId !== null,
  });
  sourceBusy.current = sourceOperationBusy;
  const anythingBusy = preview.toggleInFlight || camera.state.busy || sourceOperationBusy;
  const pullHeld = preview.toggleInFlight || camera.state.busy || camera.state.controlBusyId !== null;
  const { live, currentFrameReady } = previewNow(preview.previewRunning, preview.resumedFrameAvailable, shell.coreAnswering);

  useStatusReads(gateway, shell, usingCamera, camera.store);
  const toggle = usePreviewToggle({
    gateway,
    shell,
    preview,
    counters,
    latestGlobalError: () => latest.current.globalError,
    invalidateFrames,
    panels,
    manual,
    anythingBusy,
  });

  const selectTab = (tab: TabId) => {
    if (activeTab === "autoMeasure" && tab !== "autoMeasure") auto.actions.leaveTab();
    if (activeTab === "inspect" && tab !== "inspect") inspection.actions.leaveTab();
    if (activeTab === "measure" && tab !== "measure") manual.actions.leaveTab();
    if (tab === "measure") manual.actions.tabEntered();
    if (tab === "autoMeasure") auto.actions.tabEntered();
    shell.setActiveTab(tab);
    documents.tabOpened(tab);
  };
  useShellKeys(activeTab, anythingBusy, panels, toggle.togglePreviewRef);

  if (!systemStatus || !cameraStatus) {
    return <BootScreen error={globalError ? show(globalError) : null} />;
  }

  const tab = allTabs.find((x) => x.id === activeTab) ?? allTabs[0];
  const recipeName = documents.recipe.loaded?.draft.name ?? null;
  const projectName = documents.project.loaded?.draft.name ?? null;
  const title = workspaceTitle(tab, usingCamera, { recipeName, projectName });
  const frameSize = { width: systemStatus.frameWidth, height: systemStatus.frameHeight };
  const view = workspaceView({
    activeTab,
    frameSize,
    inspection: inspection.state,
    manual: manual.state,
    auto: auto.state,
    documents,
    layerVisibility,
    previewRunning: preview.previewRunning,
    coreAnswering: shell.coreAnswering,
  });
  const { shown } = view;

  return (
    <div className="app-shell">
      <TopBar
        activeTab={activeTab}
        systemStatus={systemStatus}
        cameraStatus={cameraStatus}
        textSize={shell.textSize}
        onTextSize={shell.chooseTextSize}
        recipeName={recipeName}
        projectName={projectName}
        mode={documents.workspaceRecipe?.draft.mode ?? "draft"}
        modeState={documents.modeState}
        coreAnswering={shell.coreAnswering}
      />
      <Rail activeTab={activeTab} onSelect={selectTab} onUserManual={openUserManual} />
      <main className="workspace has-result-dashboard">
        <WorkspaceHeading
          tab={tab}
          title={title}
          activeTab={activeTab}
          inspection={inspection}
          camera={camera}
          currentFrameReady={currentFrameReady}
          anythingBusy={anythingBusy}
          previewRunning={preview.previewRunning}
          onTogglePreview={() => void toggle.togglePreview()}
        />
        <ShellStage
          activeTab={activeTab}
          frameSize={frameSize}
          systemStatus={systemStatus}
          cameraStatus={cameraStatus}
          preview={preview}
          pullHeld={pullHeld}
          toggle={toggle}
          view={view}
          inspection={inspection}
          manual={manual}
          auto={auto}
          getFrame={gateway.getPreviewFrame}
          coreAnswering={shell.coreAnswering}
        />
        {shown ? (
          <ConfigurationLayerControls
            visibility={layerVisibility}
            onChange={shell.setLayerVisibility}
            counts={shownLayerCounts(shown)}
            description={shownDescription(shown, frameSize, documents.recipe.loaded !== null && documents.unsaved.recipe)}
          />
        ) : null}
        {activeTab === "camera" ? (
          <CameraDashboard coreAnswering={shell.coreAnswering} usingCamera={usingCamera} frameSourceName={frameSourceName} systemStatus={systemStatus} cameraStatus={cameraStatus} />
        ) : null}
        {activeTab === "inspect" ? <InspectionDashboard model={view.inspectionModel} /> : null}
        {view.measuring ? <MeasurementDashboard model={view.measurementModel} /> : null}
        <DocumentDashboards
          coreAnswering={shell.coreAnswering}
          activeTab={activeTab}
          documents={documents}
          roiCount={inspection.state.rois.length}
          autoToolCount={auto.state.tools.length}
          measurementCount={manual.state.definitions.length}
        />
        <StageFooter activeTab={activeTab} interactionMode={view.interactionMode} previewRunning={preview.previewRunning} coreAnswering={shell.coreAnswering} frameCounter={preview.frameCounter} />
        <p className="snapshot-message" role="status" title={snapshotMessage ? show(snapshotMessage) : undefined}>
          {snapshotMessage ? show(snapshotMessage) : ""}
        </p>
      </main>
      <ShellInspector
        tab={tab}
        activeTab={activeTab}
        view={view}
        cameraStatus={cameraStatus}
        usingCamera={usingCamera}
        sourceOperationBusy={sourceOperationBusy}
        frameSize={frameSize}
        frameCounter={preview.frameCounter}
        currentFrameReady={currentFrameReady}
        previewLive={live}
        inspection={inspection}
        manual={manual}
        auto={auto}
        camera={camera}
        documents={documents}
        selectTab={selectTab}
        coreAnswering={shell.coreAnswering}
      />
      <StatusBar cameraStatus={cameraStatus} globalError={globalError} appVersion={systemStatus.appVersion} coreAnswering={shell.coreAnswering} />
      <ShellDialogs documents={documents} camera={camera} />
    </div>
  );
}
