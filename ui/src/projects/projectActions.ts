// What the project tab does. A project keeps the inspection and manual-measurement part of the
// workspace; renaming it saves the same project, only "Save as new" makes a copy.
import type { ProjectDocument, ProjectDraft, RecipeDocument, ProjectSaveRequest, ProjectSummary } from "../gateway/libraryRecords";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import type { LibraryPort } from "../kit/libraryPort";
import { newBusyToken, runLibraryLoad } from "../kit/libraryPort";
import type { PanelStore } from "../kit/panelStore";
import { projectUnsaved, sameCanonical, type DocumentWorkspace } from "../kit/unsavedChanges";
import { normalizedCalibration } from "../kit/workspaceFingerprint";
import type { Size } from "../gateway/records";
import type { ProjectAction, ProjectState } from "./projectState";
import { frameSizeDiffers, requestedResolution } from "../kit/recipeFacts";

export type ProjectStore = PanelStore<ProjectState, ProjectAction>;

const savingMessages = ["Saving a project copy…", "Saving project…"];

export function projectDraftFromWorkspace(w: DocumentWorkspace & { frameSize: Size }, loaded: ProjectDocument | null): ProjectDraft {
  return {
    name: w.projectName,
    mode: loaded?.draft.mode ?? "basic",
    requestedResolution: requestedResolution(w.frameSize),
    frameSize: { width: w.frameSize.width, height: w.frameSize.height },
    rois: [...w.rois],
    reference: w.reference,
    referenceComparison: w.comparison,
    brightnessRule: w.brightnessRule,
    alignment: w.alignment,
    calibration: w.calibration,
    manualMeasurements: [...w.manualMeasurements],
    hasAutoMeasurement: w.autoTools.some((t) => t.enabled),
    notes: w.projectNotes,
  };
}

export function projectSaveRequest(asNew: boolean, loaded: ProjectDocument | null, draft: ProjectDraft): ProjectSaveRequest {
  const copy = asNew || loaded === null;
  return { projectId: copy ? null : loaded.projectId, expectedRevision: copy ? null : loaded.revision, draft };
}

// A project's calibration decides whether results measured under the current one still hold.
export function projectCalibrationDiffers(project: ProjectDocument, w: DocumentWorkspace): boolean {
  return !sameCanonical(normalizedCalibration(project.draft.calibration ?? null), normalizedCalibration(w.calibration));
}

export function createProjectActions(port: LibraryPort, store: ProjectStore) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage | null) => dispatch({ type: "messageShown", message });
  const fail = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };

  async function refreshLibrary(): Promise<boolean> {
    try {
      dispatch({ type: "libraryListed", library: (await port.gateway.listProjects()) as ProjectSummary[] });
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  }

  const loadWith = (fetch: () => Promise<unknown>, fromFile: boolean) =>
    runLibraryLoad<ProjectDocument>(port, {
      loadingText: "Loading project…",
      cancelledText: "Project loading was cancelled.",
      tokenTaken: (token) => dispatch({ type: "tokenTaken", token, loading: true }),
      tokenReleased: (token) => dispatch({ type: "tokenReleased", token, loading: true }),
      say,
      fail,
      fetch,
      apply: async (project, isCurrent) => {
        const status = port.systemStatus();
        if (!status) return;
        const frame = { width: status.frameWidth, height: status.frameHeight };
        if (frameSizeDiffers(project.draft.frameSize, frame)) {
          dispatch({
            type: "previewShown",
            project,
            message: deferred(
              "Loaded revision {revision}, but its {savedWidth} × {savedHeight} frame does not match the current {currentWidth} × {currentHeight} source. Settings and report identity were not applied.",
              {
                revision: project.revision,
                savedWidth: project.draft.frameSize.width,
                savedHeight: project.draft.frameSize.height,
                currentWidth: frame.width,
                currentHeight: frame.height,
              },
            ),
          });
          return;
        }
        const restored = await port.restoreManualMeasurements(project);
        if (!restored || !isCurrent()) return;
        port.shared.workspaceEpoch += 1;
        port.applyProject(project);
        dispatch({
          type: "projectApplied",
          project,
          message: fromFile
            ? deferred("Loaded project file · {name}.", { name: project.draft.name })
            : deferred("Loaded revision {revision}. Workspace settings applied.", { revision: project.revision }),
        });
        await refreshLibrary();
      },
    });

  async function save(asNew: boolean) {
    const status = port.systemStatus();
    if (!status) return;
    const w = port.workspace();
    if (w.projectName.trim() === "") {
      say("Enter a project name before saving.");
      return;
    }
    const frame = { width: status.frameWidth, height: status.frameHeight };
    const loaded = state().loaded;
    if (loaded && frameSizeDiffers(loaded.draft.frameSize, frame)) {
      say("The loaded project uses a different frame size. Switch to that resolution or start a new project before saving.");
      return;
    }
    const request = projectSaveRequest(asNew, loaded, projectDraftFromWorkspace({ ...w, frameSize: frame }, loaded));
    const savingText = asNew ? savingMessages[0] : savingMessages[1];
    port.shared.projectSaveCounter += 1;
    const counter = port.shared.projectSaveCounter;
    const generation = port.shared.loadGeneration;
    const sentFingerprint = port.fingerprint();
    const sentFields = { name: w.projectName, notes: w.projectNotes };
    const token = newBusyToken();
    dispatch({ type: "tokenTaken", token });
    port.setGlobalError(null);
    say(savingText);
    try {
      const saved = (await port.gateway.saveProject(request)) as ProjectDocument;
      if (counter !== port.shared.projectSaveCounter || generation !== port.shared.loadGeneration) {
        const current = state().loaded;
        if (current && current.projectId === saved.projectId && saved.revision > current.revision) {
          dispatch({ type: "loadedReplaced", project: saved });
        }
        const shown = state().message;
        if (typeof shown === "string" && savingMessages.includes(shown)) {
          say("Project was saved, but the current setup changed. Reopen it from the library if needed.");
        }
        return;
      }
      const now = port.workspace();
      const unchanged =
        port.fingerprint() === sentFingerprint && now.projectName === sentFields.name && now.projectNotes === sentFields.notes;
      dispatch({
        type: "projectSaved",
        project: saved,
        keepFields: !unchanged,
        message: deferred(asNew ? "Saved project copy · revision {revision}." : "Saved project · revision {revision}.", {
          revision: saved.revision,
        }),
      });
      if (unchanged) port.adoptSavedProject(saved);
      try {
        dispatch({ type: "libraryListed", library: (await port.gateway.listProjects()) as ProjectSummary[] });
      } catch {
        say("Project saved, but the library list could not refresh. Your saved file remains available; try reloading the list.");
      }
    } catch (error) {
      if (counter === port.shared.projectSaveCounter) fail(error);
    } finally {
      dispatch({ type: "tokenReleased", token });
    }
  }

  return {
    refreshLibrary,
    editFields(fields: { name?: string; notes?: string }) {
      dispatch({ type: "fieldsEdited", ...fields });
    },
    loadProject: (projectId: string) => loadWith(() => port.gateway.loadProject(projectId), false),
    importProject: () => loadWith(() => port.gateway.importProjectFile(), true),
    save: () => save(false),
    saveAsNew: () => save(true),
    newProject() {
      dispatch({ type: "newDraft", message: "New project draft. The current frame size, ROI, and inspection rule will be saved." });
    },
    unsaved: (loadedRecipe: RecipeDocument | null) => projectUnsaved(port.workspace(), loadedRecipe, state().loaded),
  };
}

export type ProjectActions = ReturnType<typeof createProjectActions>;
