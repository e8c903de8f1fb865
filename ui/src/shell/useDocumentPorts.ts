// What the recipe and project tabs and the run station share, kept at the root: the library's
// load generation and save counters, the store of pending workflow operations, and the ports
// through which they read the panels' setup and write a loaded document or a run's results back.
// Everything is read through refs, so an answer sees the setup as it is when it arrives, not as
// it was at the render that started it; the document hooks are read the same way once attached.
import { useMemo, useRef } from "react";
import type { AutoHook } from "../auto/useAutoMeasurement";
import type { CommandGateway } from "../gateway/commandGateway";
import type { AutoMeasurementBatchResult, ReferenceInspectionResult } from "../gateway/records";
import type { InspectionHook } from "../inspection/useInspection";
import type { ShellCounters } from "../kit/counters";
import { createLibraryShared, type LibraryPort } from "../kit/libraryPort";
import {
  documentFingerprint,
  projectComparedFields,
  projectDocumentFields,
  recipeComparedFields,
  recipeDocumentFields,
  recipeUnsaved,
  sameCanonical,
  type DocumentWorkspace,
} from "../kit/unsavedChanges";
import { browserStoreEnvironment, createWorkflowOperationStore } from "../kit/workflowOperationStore";
import type { ManualHook } from "../measurement/useManualMeasurement";
import type { ProjectState } from "../projects/projectState";
import type { ProjectsHook } from "../projects/useProjects";
import type { RecipeState } from "../recipes/recipeState";
import type { RecipesHook } from "../recipes/useRecipes";
import type { RunPort } from "../run/runActions";
import type { RunStationHook } from "../run/useRunStation";
import { previewNow } from "./busyFlags";
import { documentWorkspace, setupFromProject, setupFromRecipe, type ShellSetup } from "./documentSetup";
import { sizeOf } from "./useShellPort";
import type { PreviewState, ShellState } from "./useShellState";

export interface DocumentInputs {
  gateway: CommandGateway;
  shell: ShellState;
  preview: PreviewState;
  counters: ShellCounters;
  frameSourceName: string;
  latestSystemStatus: () => ShellState["systemStatus"];
  inspection: InspectionHook;
  manual: ManualHook;
  auto: AutoHook;
}

export interface DocumentHooks {
  recipes: RecipesHook;
  projects: ProjectsHook;
  runStation: RunStationHook;
}

// Replaces the panels' setup with a stored one and clears the results it invalidates.
function applySetup({ inspection, manual, auto }: DocumentInputs, setup: Partial<ShellSetup>, clear: { autoResults: boolean }) {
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
}

function setupOf({ inspection, manual, auto }: DocumentInputs): ShellSetup {
  return {
    rois: inspection.state.rois,
    reference: inspection.state.reference,
    comparison: inspection.state.comparison,
    brightnessRule: inspection.state.brightnessRule,
    alignment: inspection.state.alignment,
    calibration: manual.state.calibration,
    manualMeasurements: manual.state.definitions,
    autoTools: auto.state.tools,
    selectedToolId: auto.state.selectedToolId,
  };
}

export function useDocumentPorts(inputs: DocumentInputs) {
  const live = useRef({ inputs, setup: setupOf(inputs) });
  live.current = { inputs, setup: setupOf(inputs) };
  const hooks = useRef<DocumentHooks | null>(null);

  return useMemo(() => {
    const attached = () => hooks.current as DocumentHooks;
    const workspaceWith = (r: RecipeState, p: ProjectState): DocumentWorkspace =>
      documentWorkspace(live.current.setup, live.current.inputs.shell.systemStatus, r, p);
    const workspaceOf = () => workspaceWith(attached().recipes.store.getState(), attached().projects.store.getState());
    const fingerprintNow = () => documentFingerprint(workspaceOf());
    const setGlobalError: LibraryPort["setGlobalError"] = (m) => live.current.inputs.shell.setGlobalError(m);
    const apply = (setup: Partial<ShellSetup>, clear: { autoResults: boolean }) => applySetup(live.current.inputs, setup, clear);
    const gateway = live.current.inputs.gateway;
    const operations = createWorkflowOperationStore(browserStoreEnvironment());
    const shared = createLibraryShared();
    Object.defineProperty(shared, "workspaceEpoch", {
      get: () => live.current.inputs.counters.workspaceEpoch,
      set: (v: number) => {
        live.current.inputs.counters.workspaceEpoch = v;
      },
    });
    // The stored manual definitions measured again on the current frame; false when that failed
    // or the load stopped being wanted.
    const restoreManual: LibraryPort["restoreManualMeasurements"] = (doc) => {
      const generation = shared.loadGeneration;
      const isWanted = () => shared.loadGeneration === generation;
      const { definitions, calibration } =
        "capture" in doc.draft
          ? { definitions: doc.draft.manualMeasurement.measurements, calibration: doc.draft.manualMeasurement.calibration ?? null }
          : { definitions: doc.draft.manualMeasurements, calibration: doc.draft.calibration ?? null };
      const { inputs } = live.current;
      const frameSize = sizeOf(inputs.latestSystemStatus());
      if (!frameSize) return Promise.resolve(false);
      return inputs.manual.actions.restoreManualMeasurements({
        definitions,
        calibration,
        frameSize,
        isWanted,
        displayedFrameOnly: false,
        configurationEpoch: inputs.counters.configurationEpoch,
      });
    };
    const libraryPort: LibraryPort = {
      gateway,
      shared,
      systemStatus: () => live.current.inputs.shell.systemStatus,
      workspace: workspaceOf,
      fingerprint: fingerprintNow,
      setGlobalError,
      workflowOperationRunning: () => attached().runStation.store.getState().workflowTokens.length > 0,
      restoreManualMeasurements: restoreManual,
      applyRecipe: (doc) => {
        apply(setupFromRecipe(doc), { autoResults: true });
        attached().runStation.actions.clearResult();
      },
      applyProject: (doc) => {
        const calibrationChanged = JSON.stringify(doc.draft.calibration ?? null) !== JSON.stringify(live.current.setup.calibration);
        apply(setupFromProject(doc), { autoResults: calibrationChanged });
        if (calibrationChanged) attached().runStation.actions.clearResult();
      },
      adoptSavedRecipe: (doc) => {
        if (!sameCanonical(recipeDocumentFields(doc), recipeComparedFields(workspaceOf()))) apply(setupFromRecipe(doc), { autoResults: false });
      },
      adoptSavedProject: (doc) => {
        if (!sameCanonical(projectDocumentFields(doc), projectComparedFields(workspaceOf()))) apply(setupFromProject(doc), { autoResults: false });
      },
      clearForNewRecipe: () => apply({ autoTools: [], selectedToolId: null }, { autoResults: true }),
      pendingOperationFor: (doc) => operations.findPendingWorkflowOperation(doc),
      showRecoveryPrompt: () => attached().runStation.store.dispatch({ type: "changed", change: { batchRecoveryNeeded: true } }),
    };
    const loadedRecipe = () => attached().recipes.store.getState().loaded;
    const runPort: RunPort = {
      gateway,
      operations,
      shared,
      loadedRecipe,
      recipeUnsaved: () => recipeUnsaved(workspaceOf(), loadedRecipe()),
      currentFrameReady: () => {
        const { preview, shell } = live.current.inputs;
        return previewNow(preview.previewRunning, preview.resumedFrameAvailable, shell.coreAnswering).currentFrameReady;
      },
      fingerprint: fingerprintNow,
      frameSourceName: () => live.current.inputs.frameSourceName,
      setGlobalError,
      // A workflow run measured the current frame: its results become the workspace's.
      applyWorkspaceResults: (result) => {
        const { inspection, auto } = live.current.inputs;
        if (result.inspectionResult) inspection.store.dispatch({ type: "inspected", result: result.inspectionResult as ReferenceInspectionResult });
        if (result.autoMeasurementResult) auto.store.dispatch({ type: "resultShown", result: result.autoMeasurementResult as unknown as AutoMeasurementBatchResult });
      },
      recoveryAnswered: () => attached().recipes.actions.recoveryAnswered(),
      jobReportInputs: () => {
        const { inspection, manual, auto } = live.current.inputs;
        const project = attached().projects.store.getState();
        return {
          projectName: project.loaded?.draft.name || project.name.trim() || loadedRecipe()?.draft.name || "Ad hoc Job",
          inspectionResult: inspection.store.getState().result,
          manualMeasurementResults: manual.store.getState().results,
          autoMeasurementResult: auto.store.getState().result,
          inspectionArtifacts: inspection.store.getState().receipt,
          manualMeasurementArtifacts: manual.store.getState().receipt,
        };
      },
      formatDateTime: (ms) => new Date(ms).toLocaleString(document.documentElement.lang || undefined),
    };
    return { libraryPort, runPort, workspaceWith, fingerprintNow, hooks };
    // The ports are made once; they read everything that changes through refs and stores.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
