// What the project tab's actions share: the library context of its store.
import { createLibraryContext, type LibraryContext } from "../kit/libraryContext";
import type { LibraryPort } from "../kit/libraryPort";
import type { ProjectStore } from "./projectActions";
import type { ProjectAction, ProjectState } from "./projectState";

export type ProjectContext = LibraryContext<ProjectState, ProjectAction>;

export function createProjectContext(port: LibraryPort, store: ProjectStore): ProjectContext {
  return createLibraryContext(port, store);
}
