// What the panels' actions may use of the shell: the gateway, the counters, the fingerprint of the
// whole workspace, the two shell message lines and the facts about the frame source right now.
import type { CommandGateway } from "../gateway/commandGateway";
import { rememberFocus, type FindControl } from "../gateway/focusReturn";
import type { Size } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import type { ShellCounters } from "./counters";

export interface FrameFacts {
  // None until the first system status arrived.
  frameSize: Size | null;
  synthetic: boolean;
  activeCameraName: string | null;
  frameSourceName: string;
}

// The names a report is filed under; the recipe and project panels supply them once they exist.
export interface ReportNames {
  loadedProjectName: string | null;
  loadedRecipeName: string | null;
  projectNameField: string;
  recipeNameField: string;
}

export const noReportNames: ReportNames = { loadedProjectName: null, loadedRecipeName: null, projectNameField: "", recipeNameField: "" };

export interface ShellPort {
  gateway: CommandGateway;
  counters: ShellCounters;
  fingerprint: () => string;
  setGlobalError: (message: DeferredMessage | null) => void;
  setSnapshotMessage: (message: DeferredMessage | null) => void;
  facts: () => FrameFacts;
  reportNames: () => ReportNames;
  now: () => number;
}

// Notes what an answer must still match when it arrives: the setup (fingerprint) and the epoch.
export function noteWorkspace(port: ShellPort): () => boolean {
  const fingerprint = port.fingerprint();
  const epoch = port.counters.workspaceEpoch;
  return () => port.fingerprint() === fingerprint && port.counters.workspaceEpoch === epoch;
}

export function noteEpoch(port: ShellPort): () => boolean {
  const epoch = port.counters.workspaceEpoch;
  return () => port.counters.workspaceEpoch === epoch;
}

export function exportProjectName(names: ReportNames): string {
  return names.loadedProjectName || names.loadedRecipeName || names.projectNameField.trim() || "Unsaved Project";
}

export function autoExportRecipeName(names: ReportNames): string {
  return names.recipeNameField.trim() || names.loadedRecipeName || "Ad hoc Auto Measurement";
}

// An operation of a panel: its busy flag is up and the global error cleared while it runs, and
// the flag comes down whatever happened. The control it began from gets the focus back then (or
// the control `work` answers, which takes its place), since the busy flag disabled it.
export async function whileBusy(
  setBusy: (busy: boolean) => void,
  port: ShellPort,
  work: () => Promise<void | FindControl>,
): Promise<void> {
  const giveFocusBack = rememberFocus();
  let next: FindControl | undefined;
  setBusy(true);
  port.setGlobalError(null);
  try {
    next = (await work()) ?? undefined;
  } finally {
    setBusy(false);
    giveFocusBack(next);
  }
}
