// What the project tab's actions share: the library port and the store.
import { mapCommandError } from "../i18n/commandErrors";
import type { DeferredMessage } from "../i18n/messages";
import type { LibraryPort } from "../kit/libraryPort";
import type { ProjectStore } from "./projectActions";
import type { ProjectState } from "./projectState";

export interface ProjectContext {
  port: LibraryPort;
  store: ProjectStore;
  state: () => ProjectState;
  dispatch: ProjectStore["dispatch"];
  say: (message: DeferredMessage | null) => void;
  fail: (error: unknown) => void;
}

export function createProjectContext(port: LibraryPort, store: ProjectStore): ProjectContext {
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage | null) => dispatch({ type: "messageShown", message });
  return {
    port,
    store,
    state: store.getState,
    dispatch,
    say,
    fail: (error) => {
      const text = mapCommandError(error);
      port.setGlobalError(text);
      say(text);
    },
  };
}
