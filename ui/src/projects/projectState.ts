// The project tab's state: the stored project in use, its edited name and notes, the library and
// the busy tokens.
import type { ProjectDocument, ProjectSummary } from "../gateway/libraryRecords";
import type { DeferredMessage } from "../i18n/messages";
import { busyTokensAfter, type BusyTokenAction } from "../kit/libraryPort";

export interface ProjectState {
  loaded: ProjectDocument | null;
  preview: ProjectDocument | null;
  name: string;
  notes: string;
  library: ProjectSummary[];
  message: DeferredMessage | null;
  loading: boolean;
  tokens: number[];
}

export const initialProjectState: ProjectState = {
  loaded: null,
  preview: null,
  name: "",
  notes: "",
  library: [],
  message: null,
  loading: false,
  tokens: [],
};

export type ProjectAction =
  | { type: "fieldsEdited"; name?: string; notes?: string }
  | BusyTokenAction
  | { type: "messageShown"; message: DeferredMessage | null }
  | { type: "libraryListed"; library: ProjectSummary[] }
  | { type: "projectApplied"; project: ProjectDocument; message: DeferredMessage }
  | { type: "previewShown"; project: ProjectDocument; message: DeferredMessage }
  | { type: "projectSaved"; project: ProjectDocument; message: DeferredMessage; keepFields: boolean }
  | { type: "loadedReplaced"; project: ProjectDocument }
  | { type: "newDraft"; message: DeferredMessage };

export function projectReducer(state: ProjectState, action: ProjectAction): ProjectState {
  switch (action.type) {
    case "fieldsEdited":
      return { ...state, name: action.name ?? state.name, notes: action.notes ?? state.notes };
    case "tokenTaken":
    case "tokenReleased":
      return busyTokensAfter(state, action);
    case "messageShown":
      return { ...state, message: action.message };
    case "libraryListed":
      return { ...state, library: action.library };
    case "projectApplied":
      return { ...state, loaded: action.project, preview: null, name: action.project.draft.name, notes: action.project.draft.notes, message: action.message };
    case "previewShown":
      return { ...state, preview: action.project, message: action.message };
    case "projectSaved":
      return {
        ...state,
        loaded: action.project,
        preview: null,
        name: action.keepFields ? state.name : action.project.draft.name,
        notes: action.keepFields ? state.notes : action.project.draft.notes,
        message: action.message,
      };
    case "loadedReplaced":
      return { ...state, loaded: action.project };
    case "newDraft":
      return { ...state, loaded: null, preview: null, name: "", notes: "", message: action.message };
  }
}

export const projectBusy = (s: ProjectState) => s.tokens.length > 0;
