// The run station's state: the readiness overview, the latest result and whether it was only
// recovered, the saved history and batches, the operation awaiting reconciliation, the busy tokens.
import type {
  BatchWorkspaceSnapshot,
  RecipeDocument,
  WorkflowOverview,
  WorkflowRunHistoryItem,
  WorkflowRunResult,
} from "../gateway/libraryRecords";
import type { DeferredMessage } from "../i18n/messages";

export interface ReconciliationTarget {
  requestedOperationId: string;
  recipe: RecipeDocument;
}
export interface JobReportReceipt {
  reportId: string;
  outputFolder: string;
  [field: string]: unknown;
}

export interface RunState {
  overview: WorkflowOverview | null;
  result: WorkflowRunResult | null;
  resultRecovered: boolean;
  history: WorkflowRunHistoryItem[];
  batchWorkspace: BatchWorkspaceSnapshot | null;
  workflowMessage: DeferredMessage | null;
  batchMessage: DeferredMessage | null;
  batchRecoveryNeeded: boolean;
  reconciliationTarget: ReconciliationTarget | null;
  jobReport: JobReportReceipt | null;
  jobReportMessage: DeferredMessage | null;
  workflowTokens: number[];
  batchTokens: number[];
  jobReportTokens: number[];
}

export const initialRunState: RunState = {
  overview: null,
  result: null,
  resultRecovered: false,
  history: [],
  batchWorkspace: null,
  workflowMessage: "Load a saved recipe to inspect readiness and run the workflow.",
  batchMessage: null,
  batchRecoveryNeeded: false,
  reconciliationTarget: null,
  jobReport: null,
  jobReportMessage: null,
  workflowTokens: [],
  batchTokens: [],
  jobReportTokens: [],
};

type TokenKind = "workflowTokens" | "batchTokens" | "jobReportTokens";

export type RunAction =
  | { type: "tokenTaken"; kind: TokenKind; token: number }
  | { type: "tokenReleased"; kind: TokenKind; token: number }
  | { type: "changed"; change: Partial<Omit<RunState, TokenKind>> };

export function runReducer(state: RunState, action: RunAction): RunState {
  switch (action.type) {
    case "tokenTaken":
      return { ...state, [action.kind]: [...state[action.kind], action.token] };
    case "tokenReleased":
      return { ...state, [action.kind]: state[action.kind].filter((t) => t !== action.token) };
    case "changed":
      return { ...state, ...action.change };
  }
}
