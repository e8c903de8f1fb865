// Binds the project tab's reducer and actions for the shell.
import { useMemo } from "react";
import type { LibraryPort } from "../kit/libraryPort";
import { usePanelStore } from "../kit/panelStore";
import { createProjectActions } from "./projectActions";
import { initialProjectState, projectBusy, projectReducer } from "./projectState";

export function useProjects(port: LibraryPort) {
  const [state, store] = usePanelStore(projectReducer, () => initialProjectState);
  const actions = useMemo(() => createProjectActions(port, store), [port, store]);
  return { state, store, actions, busy: projectBusy(state) };
}

export type ProjectsHook = ReturnType<typeof useProjects>;
