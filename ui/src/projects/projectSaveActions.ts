// Saving the workspace as a project, in place or as a copy. A save is checked against its
// counter and the shared generation when it arrives; fields edited while it was on its way stay.
import type { ProjectDocument, ProjectSummary } from "../gateway/libraryRecords";
import { deferred } from "../i18n/messages";
import { holdingLibraryToken, saveOvertaken } from "../kit/libraryContext";
import { frameSizeDiffers } from "../kit/recipeFacts";
import type { ProjectContext } from "./projectContext";
import { projectDraftFromWorkspace, projectSaveRequest } from "./projectRules";

const savingMessages = ["Saving a project copy…", "Saving project…"];

async function saveWorkspaceProject(ctx: ProjectContext, asNew: boolean) {
  const { port, dispatch, state, say } = ctx;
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
  await holdingLibraryToken(dispatch, async () => {
    port.setGlobalError(null);
    say(savingText);
    try {
      const saved = (await port.gateway.saveProject(request)) as ProjectDocument;
      if (counter !== port.shared.projectSaveCounter || generation !== port.shared.loadGeneration) {
        saveOvertaken(
          saved,
          state().loaded,
          (a, b) => a.projectId === b.projectId,
          (project) => dispatch({ type: "loadedReplaced", project }),
          state().message,
          savingMessages,
          say,
          "Project was saved, but the current setup changed. Reopen it from the library if needed.",
        );
        return;
      }
      const now = port.workspace();
      const unchanged = port.fingerprint() === sentFingerprint && now.projectName === sentFields.name && now.projectNotes === sentFields.notes;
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
      if (counter === port.shared.projectSaveCounter) ctx.fail(error);
    }
  });
}

export function saveProject(ctx: ProjectContext) {
  return saveWorkspaceProject(ctx, false);
}

export function saveProjectAsNew(ctx: ProjectContext) {
  return saveWorkspaceProject(ctx, true);
}
