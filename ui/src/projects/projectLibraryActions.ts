// The project library: listing it, loading or importing a project and starting a new one. A
// project made for another frame size is only shown, never applied.
import type { ProjectDocument, ProjectSummary } from "../gateway/libraryRecords";
import { deferred } from "../i18n/messages";
import { libraryEntry, runLibraryLoad } from "../kit/libraryPort";
import { frameSizeDiffers } from "../kit/recipeFacts";
import type { ProjectContext } from "./projectContext";

export async function refreshProjectLibrary(ctx: ProjectContext): Promise<boolean> {
  try {
    ctx.dispatch({ type: "libraryListed", library: (await ctx.port.gateway.listProjects()) as ProjectSummary[] });
    return true;
  } catch (error) {
    ctx.fail(error);
    return false;
  }
}

async function applyLoadedProject(ctx: ProjectContext, project: ProjectDocument, isCurrent: () => boolean, fromFile: boolean) {
  const { port, dispatch } = ctx;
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
  await refreshProjectLibrary(ctx);
}

function loadProjectWith(ctx: ProjectContext, fetch: () => Promise<unknown>, fromFile: boolean, standIn?: () => Element | null) {
  return runLibraryLoad<ProjectDocument>(ctx.port, {
    loadingText: "Loading project…",
    cancelledText: "Project loading was cancelled.",
    tokenTaken: (token) => ctx.dispatch({ type: "tokenTaken", token, loading: true }),
    tokenReleased: (token) => ctx.dispatch({ type: "tokenReleased", token, loading: true }),
    say: ctx.say,
    fail: ctx.fail,
    fetch,
    standIn,
    apply: (project, isCurrent) => applyLoadedProject(ctx, project, isCurrent, fromFile),
  });
}

export function loadProject(ctx: ProjectContext, projectId: string) {
  return loadProjectWith(ctx, () => ctx.port.gateway.loadProject(projectId), false, libraryEntry("project", projectId));
}

export function importProject(ctx: ProjectContext) {
  return loadProjectWith(ctx, () => ctx.port.gateway.importProjectFile(), true);
}

export function newProject(ctx: ProjectContext) {
  ctx.dispatch({ type: "newDraft", message: "New project draft. The current frame size, ROI, and inspection rule will be saved." });
}
