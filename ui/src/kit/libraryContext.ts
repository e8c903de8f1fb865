// What a library tab's actions share: the library port, the tab's store, and the two ways an
// outcome reaches the operator (the tab's message line; a failure on the status bar as well).
import { rememberFocus } from "../gateway/focusReturn";
import { mapCommandError } from "../i18n/commandErrors";
import type { DeferredMessage } from "../i18n/messages";
import { newBusyToken, type BusyTokenAction, type LibraryPort } from "./libraryPort";
import type { PanelStore } from "./panelStore";

type MessageShown = { type: "messageShown"; message: DeferredMessage | null };

export interface LibraryContext<S, A> {
  port: LibraryPort;
  store: PanelStore<S, A>;
  state: () => S;
  dispatch: PanelStore<S, A>["dispatch"];
  say: (message: DeferredMessage | null) => void;
  fail: (error: unknown) => void;
}

export function createLibraryContext<S, A>(
  port: LibraryPort,
  store: PanelStore<S, A | MessageShown>,
): LibraryContext<S, A | MessageShown> {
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

// A save answered after another save, a load or New overtook it: it replaces the loaded document
// only as a newer revision of that same document, and the tab's message, if it still says the
// save is under way, says that the setup changed meanwhile.
export function saveOvertaken<D extends { revision: number }>(
  saved: D,
  current: D | null,
  sameDocument: (a: D, b: D) => boolean,
  replace: (document: D) => void,
  shown: DeferredMessage | null,
  savingMessages: readonly string[],
  say: (message: DeferredMessage) => void,
  changedText: string,
) {
  if (current && sameDocument(current, saved) && saved.revision > current.revision) replace(saved);
  if (typeof shown === "string" && savingMessages.includes(shown)) say(changedText);
}

// A tab's operation holds a busy token while it runs, which disables the tab's controls; the one it
// began from gets the focus back once the token is released.
export async function holdingLibraryToken(dispatch: (action: BusyTokenAction) => void, work: () => Promise<void>) {
  const giveFocusBack = rememberFocus();
  const token = newBusyToken();
  dispatch({ type: "tokenTaken", token });
  try {
    await work();
  } finally {
    dispatch({ type: "tokenReleased", token });
    giveFocusBack();
  }
}
