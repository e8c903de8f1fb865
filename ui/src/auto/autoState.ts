// The auto measure tab's state and its reducer. Any change of the tools makes the shown result and
// edge preview stale, so every tool edit clears both.
import type {
  AutoMeasurementBatchResult,
  AutoMeasurementEdgePreview,
  AutoMeasurementExportReceipt,
  AutoMeasurementTool,
} from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";

export interface AutoState {
  tools: AutoMeasurementTool[];
  selectedToolId: string | null;
  pendingKind: string | null;
  redrawingToolId: string | null;
  result: AutoMeasurementBatchResult | null;
  edgePreview: AutoMeasurementEdgePreview | null;
  receipt: AutoMeasurementExportReceipt | null;
  busy: boolean;
  message: DeferredMessage;
}

export const initialAutoState: AutoState = {
  tools: [],
  selectedToolId: null,
  pendingKind: null,
  redrawingToolId: null,
  result: null,
  edgePreview: null,
  receipt: null,
  busy: false,
  message: "Add an automatic tool, select it, then drag its Search ROI.",
};

export type AutoAction =
  | { type: "messageShown"; message: DeferredMessage }
  | { type: "busyChanged"; busy: boolean }
  | { type: "addStarted"; kind: string }
  | { type: "addCancelled" }
  | { type: "toolCreated"; tool: AutoMeasurementTool }
  | { type: "toolSelected"; toolId: string }
  | { type: "redrawStarted" }
  | { type: "redrawEnded" }
  | { type: "toolChanged"; tool: AutoMeasurementTool }
  | { type: "toolDeleted" }
  | { type: "allToolsDeleted" }
  | { type: "resultShown"; result: AutoMeasurementBatchResult }
  | { type: "edgePreviewShown"; preview: AutoMeasurementEdgePreview }
  | { type: "exported"; receipt: AutoMeasurementExportReceipt }
  | { type: "editingCancelled" }
  | { type: "resultsCleared" }
  | { type: "toolsReplaced"; tools: AutoMeasurementTool[]; selectedToolId: string | null };

const stale = { result: null, edgePreview: null } as const;

export function autoReducer(s: AutoState, a: AutoAction): AutoState {
  switch (a.type) {
    case "messageShown":
      return { ...s, message: a.message };
    case "busyChanged":
      return s.busy === a.busy ? s : { ...s, busy: a.busy };
    case "addStarted":
      return { ...s, pendingKind: a.kind, redrawingToolId: null, edgePreview: null };
    case "addCancelled":
      return { ...s, pendingKind: null };
    case "toolCreated":
      return { ...s, ...stale, tools: [...s.tools, a.tool], selectedToolId: a.tool.id, pendingKind: null, redrawingToolId: null };
    case "toolSelected":
      return { ...s, selectedToolId: a.toolId, pendingKind: null, redrawingToolId: null, edgePreview: null };
    case "redrawStarted":
      return { ...s, pendingKind: null, edgePreview: null, redrawingToolId: s.selectedToolId };
    case "redrawEnded":
      return { ...s, redrawingToolId: null };
    case "toolChanged":
      return { ...s, ...stale, redrawingToolId: null, tools: s.tools.map((t) => (t.id === a.tool.id ? a.tool : t)) };
    case "toolDeleted": {
      const tools = s.tools.filter((t) => t.id !== s.selectedToolId);
      return { ...s, ...stale, tools, selectedToolId: tools[0]?.id ?? null, redrawingToolId: null };
    }
    case "allToolsDeleted":
      return { ...s, ...stale, tools: [], selectedToolId: null, pendingKind: null, redrawingToolId: null };
    case "resultShown":
      return { ...s, result: a.result };
    case "edgePreviewShown":
      return { ...s, edgePreview: a.preview };
    case "exported":
      return { ...s, receipt: a.receipt };
    case "editingCancelled":
      return s.pendingKind === null && s.redrawingToolId === null ? s : { ...s, pendingKind: null, redrawingToolId: null };
    case "resultsCleared":
      return { ...s, ...stale };
    case "toolsReplaced":
      return {
        ...s,
        ...stale,
        tools: a.tools,
        selectedToolId: a.tools.some((t) => t.id === a.selectedToolId) ? a.selectedToolId : (a.tools[0]?.id ?? null),
        pendingKind: null,
        redrawingToolId: null,
      };
  }
}

export function selectedTool(s: AutoState): AutoMeasurementTool | null {
  return s.tools.find((t) => t.id === s.selectedToolId) ?? null;
}

// The export receipt belongs to the result it was written from.
export function currentReceipt(s: AutoState): AutoMeasurementExportReceipt | null {
  return s.receipt && s.result && s.receipt.runId === s.result.runId ? s.receipt : null;
}
