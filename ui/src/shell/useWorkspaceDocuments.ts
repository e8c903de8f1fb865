// Binds the recipe and project tabs and the run station to the shell: their reducers live here,
// and every action reads the shell's setup through a ref, so an answer sees the setup as it is
// when it arrives, not as it was at the render that started it.
import { useEffect, useMemo, useRef, useState } from "react";
import type { CommandGateway } from "../gateway/commandGateway";
import type { ProjectDocument, RecipeDocument, WorkflowRunResult } from "../gateway/libraryRecords";
import type {
  AlignmentSettings,
  AutoMeasurementTool,
  BrightnessInspectionSettings,
  CalibrationInfo,
  ManualMeasurementDefinition,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  SystemStatus,
} from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import type { DeferredMessage } from "../i18n/messages";
import { createProjectActions } from "../projects/projectActions";
import { initialProjectState, projectBusy, projectReducer } from "../projects/projectState";
import { createOverviewTimer, createRunActions } from "../run/runActions";
import { resultIsStale } from "../run/runRules";
import { initialRunState, runReducer } from "../run/runState";
import { defaultBrightnessRule, type TabId } from "../kit/defaults";
import {
  documentFingerprint,
  goToSaveTarget,
  projectComparedFields,
  projectDocumentFields,
  projectUnsaved,
  recipeComparedFields,
  recipeDocumentFields,
  recipeUnsaved,
  replaceGuardStep,
  sameCanonical,
  type DocumentWorkspace,
} from "../kit/unsavedChanges";
import { browserStoreEnvironment, createWorkflowOperationStore } from "../kit/workflowOperationStore";
import { createLibraryShared, type LibraryPort } from "../kit/libraryPort";
import { usePanelStore } from "../kit/panelStore";
import { createRecipeActions } from "../recipes/recipeActions";
import { workspaceRecipeEnvelope } from "../recipes/recipeRules";
import { initialRecipeState, recipeBusy, recipeReducer } from "../recipes/recipeState";

export interface ShellSetup {
  rois: NamedRoi[];
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  brightnessRule: BrightnessInspectionSettings;
  alignment: AlignmentSettings;
  calibration: CalibrationInfo | null;
  manualMeasurements: ManualMeasurementDefinition[];
  autoTools: AutoMeasurementTool[];
  selectedToolId: string | null;
}

export interface ShellBindings {
  gateway: CommandGateway;
  systemStatus: SystemStatus | null;
  frameSourceName: string;
  currentFrameReady: boolean;
  activeTab: TabId;
  setup: ShellSetup;
  workspaceEpoch: { current: number };
  setGlobalError: (message: DeferredMessage | null) => void;
  // Replaces the shell's setup with a stored one and clears the results it invalidates.
  applySetup: (setup: Partial<ShellSetup>, clear: { autoResults: boolean }) => void;
  // The stored manual definitions measured again on the current frame; false when that failed
  // or the load stopped being wanted.
  restoreManual: (definitions: ManualMeasurementDefinition[], calibration: CalibrationInfo | null, isWanted: () => boolean) => Promise<boolean>;
  applyWorkspaceResults: (result: WorkflowRunResult) => void;
  jobReportInputs: () => {
    inspectionResult: unknown;
    manualMeasurementResults: unknown[];
    autoMeasurementResult: unknown;
    inspectionArtifacts: unknown;
    manualMeasurementArtifacts: unknown;
  };
  switchTab: (tab: TabId) => void;
}

export function useWorkspaceDocuments(b: ShellBindings) {
  const live = useRef(b);
  live.current = b;
  const [recipe, recipeStore] = usePanelStore(recipeReducer, () => initialRecipeState);
  const [project, projectStore] = usePanelStore(projectReducer, () => initialProjectState);
  const [run, runStore] = usePanelStore(runReducer, () => initialRunState);
  const [replaceAction, setReplaceAction] = useState<(() => void) | null>(null);

  const workspaceOf = (): DocumentWorkspace => {
    const s = live.current.setup;
    const r = recipeStore.getState();
    const p = projectStore.getState();
    const status = live.current.systemStatus;
    return {
      recipeName: r.name,
      recipeDescription: r.description,
      recipeNotes: r.notes,
      projectName: p.name,
      projectNotes: p.notes,
      frameSize: status ? { width: status.frameWidth, height: status.frameHeight } : null,
      rois: s.rois,
      reference: s.reference,
      comparison: s.comparison,
      brightnessRule: s.brightnessRule,
      alignment: s.alignment,
      calibration: s.calibration,
      manualMeasurements: s.manualMeasurements,
      autoTools: s.autoTools,
      selectedToolId: s.selectedToolId,
      reportDefinition: r.reportDefinition,
    };
  };

  const built = useMemo(() => {
    const operations = createWorkflowOperationStore(browserStoreEnvironment());
    const shared = createLibraryShared();
    Object.defineProperty(shared, "workspaceEpoch", {
      get: () => live.current.workspaceEpoch.current,
      set: (v: number) => {
        live.current.workspaceEpoch.current = v;
      },
    });
    const fromRecipe = (doc: RecipeDocument): Partial<ShellSetup> => ({
      rois: doc.draft.inspection.rois,
      reference: doc.draft.inspection.reference ?? null,
      comparison: doc.draft.inspection.comparison,
      brightnessRule: doc.draft.inspection.brightnessRule ?? defaultBrightnessRule,
      alignment: doc.draft.inspection.alignment,
      calibration: doc.draft.manualMeasurement.calibration ?? null,
      manualMeasurements: doc.draft.manualMeasurement.measurements,
      autoTools: doc.draft.autoMeasurement.tools,
      selectedToolId: doc.draft.autoMeasurement.selectedToolId ?? doc.draft.autoMeasurement.tools[0]?.id ?? null,
    });
    const fromProject = (doc: ProjectDocument): Partial<ShellSetup> => ({
      rois: doc.draft.rois,
      reference: doc.draft.reference ?? null,
      comparison: doc.draft.referenceComparison,
      brightnessRule: doc.draft.brightnessRule ?? defaultBrightnessRule,
      alignment: doc.draft.alignment,
      calibration: doc.draft.calibration ?? null,
      manualMeasurements: doc.draft.manualMeasurements,
    });
    const libraryPort: LibraryPort = {
      gateway: live.current.gateway,
      shared,
      systemStatus: () => live.current.systemStatus,
      workspace: workspaceOf,
      fingerprint: () => documentFingerprint(workspaceOf()),
      setGlobalError: (m) => live.current.setGlobalError(m),
      workflowOperationRunning: () => runStore.getState().workflowTokens.length > 0,
      restoreManualMeasurements: (doc) => {
        const generation = shared.loadGeneration;
        const isWanted = () => shared.loadGeneration === generation;
        return "capture" in doc.draft
          ? live.current.restoreManual(doc.draft.manualMeasurement.measurements, doc.draft.manualMeasurement.calibration ?? null, isWanted)
          : live.current.restoreManual(doc.draft.manualMeasurements, doc.draft.calibration ?? null, isWanted);
      },
      applyRecipe: (doc) => {
        live.current.applySetup(fromRecipe(doc), { autoResults: true });
        runActions.clearResult();
      },
      applyProject: (doc) => {
        const calibrationChanged = JSON.stringify(doc.draft.calibration ?? null) !== JSON.stringify(live.current.setup.calibration);
        live.current.applySetup(fromProject(doc), { autoResults: calibrationChanged });
        if (calibrationChanged) runActions.clearResult();
      },
      adoptSavedRecipe: (doc) => {
        if (!sameCanonical(recipeDocumentFields(doc), recipeComparedFields(workspaceOf()))) {
          live.current.applySetup(fromRecipe(doc), { autoResults: false });
        }
      },
      adoptSavedProject: (doc) => {
        if (!sameCanonical(projectDocumentFields(doc), projectComparedFields(workspaceOf()))) {
          live.current.applySetup(fromProject(doc), { autoResults: false });
        }
      },
      clearForNewRecipe: () => live.current.applySetup({ autoTools: [], selectedToolId: null }, { autoResults: true }),
      pendingOperationFor: (doc) => operations.findPendingWorkflowOperation(doc),
      showRecoveryPrompt: () => runStore.dispatch({ type: "changed", change: { batchRecoveryNeeded: true } }),
    };
    const recipeActions = createRecipeActions(libraryPort, recipeStore);
    const projectActions = createProjectActions(libraryPort, projectStore);
    const unsavedRecipe = () => recipeUnsaved(workspaceOf(), recipeStore.getState().loaded);
    const runActions = createRunActions(
      {
        gateway: live.current.gateway,
        operations,
        shared,
        loadedRecipe: () => recipeStore.getState().loaded,
        recipeUnsaved: unsavedRecipe,
        currentFrameReady: () => live.current.currentFrameReady,
        fingerprint: () => documentFingerprint(workspaceOf()),
        frameSourceName: () => live.current.frameSourceName,
        setGlobalError: (m) => live.current.setGlobalError(m),
        applyWorkspaceResults: (r) => live.current.applyWorkspaceResults(r),
        jobReportInputs: () => ({
          projectName:
            projectStore.getState().loaded?.draft.name ||
            projectStore.getState().name.trim() ||
            recipeStore.getState().loaded?.draft.name ||
            "Ad hoc Job",
          ...live.current.jobReportInputs(),
        }),
        formatDateTime: (ms) => new Date(ms).toLocaleString(document.documentElement.lang || undefined),
      },
      runStore,
    );
    const overviewTimer = createOverviewTimer(
      (doc, stale) => live.current.gateway.getWorkflowOverview(doc, stale),
      (overview) => runStore.dispatch({ type: "changed", change: { overview } }),
      (error) => live.current.setGlobalError(mapCommandError(error)),
    );
    return { recipeActions, projectActions, runActions, overviewTimer };
    // The actions are made once; they read everything that changes through refs and stores.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const workspace = workspaceOf();
  const fingerprint = documentFingerprint(workspace);
  const unsaved = {
    recipe: recipeUnsaved(workspace, recipe.loaded),
    project: projectUnsaved(workspace, recipe.loaded, project.loaded),
  };
  const stale = resultIsStale(run.result, recipe.loaded, b.frameSourceName, unsaved.recipe);
  const libraryBusy = recipeBusy(recipe) || projectBusy(project);

  useEffect(() => {
    built.recipeActions.fingerprintChanged();
  }, [fingerprint, built]);

  useEffect(() => {
    built.overviewTimer.changed(recipe.loaded, stale, b.activeTab === "workflow");
  }, [b.activeTab, recipe.loaded, stale, fingerprint, built]);
  useEffect(() => () => built.overviewTimer.stop(), [built]);

  const guard = (action: () => void) => {
    if (replaceGuardStep(unsaved).kind === "run") action();
    else setReplaceAction(() => action);
  };

  const runBusy = run.workflowTokens.length > 0 || run.batchTokens.length > 0 || run.jobReportTokens.length > 0;
  return {
    recipe,
    project,
    run,
    fingerprint,
    fingerprintNow: () => documentFingerprint(workspaceOf()),
    // The mode line: a stale result outranks unsaved changes, which outrank the revision.
    modeState: stale
      ? ({ kind: "stale" } as const)
      : recipe.loaded && unsaved.recipe
        ? ({ kind: "dirty" } as const)
        : recipe.loaded
          ? ({ kind: "revision", revision: recipe.loaded.revision } as const)
          : ({ kind: "none" } as const),
    // Workflow, batch and library work hold the frame source still, as analysis does.
    sourceOperationBusy: libraryBusy || runBusy,
    ...built,
    unsaved,
    stale,
    libraryBusy,
    activeBatch: run.batchWorkspace?.activeBatch ?? null,
    workspaceRecipe: workspaceRecipeEnvelope(b.systemStatus, workspace, recipe.loaded),
    guard,
    replaceDialog: replaceAction
      ? {
          onCancel: () => setReplaceAction(null),
          onReplace: () => {
            const action = replaceAction;
            setReplaceAction(null);
            action();
          },
          onGoToSave: () => {
            setReplaceAction(null);
            const target = goToSaveTarget(unsaved, b.activeTab);
            b.switchTab(target.tab);
            if (target.message) {
              if (target.tab === "project") projectStore.dispatch({ type: "messageShown", message: target.message });
              else recipeStore.dispatch({ type: "messageShown", message: target.message });
            }
          },
        }
      : null,
    // Opening a tab from the rail reloads what it lists.
    tabOpened(tab: TabId) {
      if (tab === "recipe") void built.recipeActions.refreshLibrary();
      if (tab === "project") void built.projectActions.refreshLibrary();
      if (tab === "workflow") void built.runActions.refreshReadiness();
    },
  };
}

export type WorkspaceDocuments = ReturnType<typeof useWorkspaceDocuments>;
