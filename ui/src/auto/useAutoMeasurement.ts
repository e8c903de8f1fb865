// Binds the auto measure tab's reducer and actions for the shell.
import { useMemo } from "react";
import { usePanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { createAutoActions, type AutoLinks } from "./autoActions";
import { autoReducer, initialAutoState } from "./autoState";

export function useAutoMeasurement(port: ShellPort, links: AutoLinks) {
  const [state, store] = usePanelStore(autoReducer, () => initialAutoState);
  const actions = useMemo(() => createAutoActions(port, store, links), [port, store, links]);
  return { state, store, actions };
}

export type AutoHook = ReturnType<typeof useAutoMeasurement>;
