// What the project tab does, composed from its modules: the library (projectLibraryActions),
// saving (projectSaveActions) and the project's own fields (projectFieldActions). How the
// workspace becomes a project is in projectRules.
import type { RecipeDocument } from "../gateway/libraryRecords";
import type { LibraryPort } from "../kit/libraryPort";
import type { PanelStore } from "../kit/panelStore";
import { createProjectContext } from "./projectContext";
import { editProjectFields, projectHasUnsavedChanges } from "./projectFieldActions";
import { importProject, loadProject, newProject, refreshProjectLibrary } from "./projectLibraryActions";
import { saveProject, saveProjectAsNew } from "./projectSaveActions";
import type { ProjectAction, ProjectState } from "./projectState";

export type ProjectStore = PanelStore<ProjectState, ProjectAction>;

export function createProjectActions(port: LibraryPort, store: ProjectStore) {
  const ctx = createProjectContext(port, store);
  return {
    refreshLibrary: () => refreshProjectLibrary(ctx),
    editFields: (fields: { name?: string; notes?: string }) => editProjectFields(ctx, fields),
    loadProject: (projectId: string) => loadProject(ctx, projectId),
    importProject: () => importProject(ctx),
    save: () => saveProject(ctx),
    saveAsNew: () => saveProjectAsNew(ctx),
    newProject: () => newProject(ctx),
    unsaved: (loadedRecipe: RecipeDocument | null) => projectHasUnsavedChanges(ctx, loadedRecipe),
  };
}

export type ProjectActions = ReturnType<typeof createProjectActions>;
