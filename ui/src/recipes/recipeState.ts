// The recipe tab's state: the stored document in use, the fields being edited, the library, the
// last check and preview, and the busy tokens (overlapping operations keep the tab busy until the
// last one ends).
import type {
  RecipeDocument,
  RecipeExecutionPreview,
  RecipeSummary,
  RecipeValidationResult,
  ReportDefinition,
} from "../gateway/libraryRecords";
import type { DeferredMessage } from "../i18n/messages";
import { defaultReportDefinition } from "../kit/defaults";
import { busyTokensAfter, type BusyTokenAction } from "../kit/libraryPort";

export interface RecipeState {
  loaded: RecipeDocument | null;
  preview: RecipeDocument | null;
  name: string;
  description: string;
  notes: string;
  reportDefinition: ReportDefinition;
  library: RecipeSummary[];
  message: DeferredMessage | null;
  setupCheck: RecipeValidationResult | null;
  executionPreview: RecipeExecutionPreview | null;
  loading: boolean;
  tokens: number[];
}

export const initialRecipeState: RecipeState = {
  loaded: null,
  preview: null,
  name: "",
  description: "",
  notes: "",
  reportDefinition: { ...defaultReportDefinition },
  library: [],
  message: null,
  setupCheck: null,
  executionPreview: null,
  loading: false,
  tokens: [],
};

export type RecipeAction =
  | { type: "fieldsEdited"; name?: string; description?: string; notes?: string }
  | { type: "reportDefinitionSet"; reportDefinition: ReportDefinition }
  | BusyTokenAction
  | { type: "messageShown"; message: DeferredMessage | null }
  | { type: "libraryListed"; library: RecipeSummary[] }
  | { type: "recipeApplied"; recipe: RecipeDocument; message: DeferredMessage }
  | { type: "previewShown"; recipe: RecipeDocument; message: DeferredMessage }
  | { type: "recipeSaved"; recipe: RecipeDocument; message: DeferredMessage }
  | { type: "loadedReplaced"; recipe: RecipeDocument }
  | { type: "setupChecked"; result: RecipeValidationResult; message: DeferredMessage }
  | { type: "stepsPreviewed"; result: RecipeExecutionPreview; message: DeferredMessage }
  | { type: "checksCleared" }
  | { type: "newDraft"; message: DeferredMessage };

function fieldsFrom(recipe: RecipeDocument) {
  return {
    name: recipe.draft.name,
    description: recipe.draft.description,
    notes: recipe.draft.notes,
    reportDefinition: { ...recipe.draft.report },
  };
}

export function recipeReducer(state: RecipeState, action: RecipeAction): RecipeState {
  switch (action.type) {
    case "fieldsEdited":
      return {
        ...state,
        name: action.name ?? state.name,
        description: action.description ?? state.description,
        notes: action.notes ?? state.notes,
      };
    case "reportDefinitionSet":
      return { ...state, reportDefinition: action.reportDefinition };
    case "tokenTaken":
    case "tokenReleased":
      return busyTokensAfter(state, action);
    case "messageShown":
      return { ...state, message: action.message };
    case "libraryListed":
      return { ...state, library: action.library };
    case "recipeApplied":
    case "recipeSaved":
      return {
        ...state,
        ...fieldsFrom(action.recipe),
        loaded: action.recipe,
        preview: null,
        setupCheck: null,
        executionPreview: null,
        message: action.message,
      };
    case "previewShown":
      return { ...state, preview: action.recipe, message: action.message };
    case "loadedReplaced":
      return { ...state, loaded: action.recipe };
    case "setupChecked":
      return { ...state, setupCheck: action.result, executionPreview: null, message: action.message };
    case "stepsPreviewed":
      return { ...state, executionPreview: action.result, message: action.message };
    case "checksCleared":
      return state.setupCheck === null && state.executionPreview === null ? state : { ...state, setupCheck: null, executionPreview: null };
    case "newDraft":
      return {
        ...state,
        loaded: null,
        preview: null,
        name: "",
        description: "",
        notes: "",
        setupCheck: null,
        executionPreview: null,
        reportDefinition: { ...defaultReportDefinition },
        message: action.message,
      };
  }
}

export const recipeBusy = (s: RecipeState) => s.tokens.length > 0;
