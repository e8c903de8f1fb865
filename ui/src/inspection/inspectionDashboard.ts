// The inspection board and workflow steps as one model: what the latest result says, or what the
// setup still lacks before a reference inspection can run.
import type {
  AlignmentSettings,
  NamedRoi,
  ReferenceAsset,
  ReferenceInspectionResult,
  ReportArtifactReceipt,
} from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { signedPositive } from "../i18n/format";
import type { BoardMetric } from "../kit/StatusBoard";
import type { WorkflowStep } from "../kit/WorkflowStatusSection";

export interface InspectionDashboardInput {
  busy: boolean;
  rois: readonly NamedRoi[];
  alignment: AlignmentSettings;
  reference: ReferenceAsset | null;
  result: ReferenceInspectionResult | null;
  receipt: ReportArtifactReceipt | null;
}

export interface InspectionDashboardModel {
  state: string;
  busy: boolean;
  activityLabel: string;
  resultLabel: DeferredMessage;
  message: DeferredMessage;
  metrics: BoardMetric[];
  workflowLabel: string;
  steps: WorkflowStep[];
}

function alignmentUnconfigured(i: InspectionDashboardInput): boolean {
  return i.rois.length === 0 || i.alignment.alignmentRoiId === null;
}

function alignmentMetric(i: InspectionDashboardInput): DeferredMessage {
  if (!i.alignment.enabled) return "Disabled";
  if (alignmentUnconfigured(i)) return "Not configured";
  if (i.result && i.result.alignmentStatus !== "success") return i.result.alignmentStatus.replace(/-/g, " ");
  if (i.result) {
    return deferred("Success · {x}, {y} px", {
      x: signedPositive(i.result.alignmentOffsetX),
      y: signedPositive(i.result.alignmentOffsetY),
    });
  }
  return "Ready";
}

function resultMessage(r: ReferenceInspectionResult): DeferredMessage {
  if (r.decision === "ok") return deferred("All {count} ROI results are within the difference threshold.", { count: r.roiCount });
  if (r.decision === "ng") {
    return deferred("{ngCount} of {count} ROI results exceed the difference threshold.", { ngCount: r.ngCount, count: r.roiCount });
  }
  return deferred("{failedCount} of {count} ROI results failed.", { failedCount: r.failedCount, count: r.roiCount });
}

function alignmentStep(i: InspectionDashboardInput): [string, string] {
  if (!i.alignment.enabled) return ["OPTIONAL", "optional"];
  if (alignmentUnconfigured(i)) return ["WARNING", "warning"];
  if (i.result) return i.result.alignmentStatus === "success" ? ["DONE", "done"] : ["WARNING", "warning"];
  return ["READY", "ready"];
}

function inspectStep(i: InspectionDashboardInput): [string, string] {
  if (i.busy && !i.result) return ["RUNNING", "running"];
  if (i.result) return [i.result.decision.toUpperCase(), i.result.decision];
  return i.reference ? ["CURRENT", "current"] : ["PENDING", "pending"];
}

export function buildInspectionDashboard(i: InspectionDashboardInput): InspectionDashboardModel {
  const r = i.result;
  const hasRois = i.rois.length > 0;
  const state = r ? r.decision : i.busy ? "analyzing" : hasRois ? "ready" : "idle";
  const resultLabel: DeferredMessage = r
    ? r.decision.toUpperCase()
    : i.busy
      ? "ANALYZING"
      : hasRois
        ? i.reference
          ? "READY"
          : "ROI READY"
        : "WAITING";
  const message: DeferredMessage = r
    ? resultMessage(r)
    : i.busy
      ? "Inspecting the current frame…"
      : !hasRois
        ? "Draw at least one ROI before running inspection."
        : i.reference
          ? "Reference captured. Ready to compare the current frame."
          : "ROI ready. Capture a Reference before running Inspection.";
  const runResult: DeferredMessage = r
    ? deferred("Complete · {decision} · {ok}/{count} ROI OK", {
        decision: deferred(r.decision.toUpperCase(), {}),
        ok: Math.max(0, r.roiCount - r.ngCount - r.failedCount),
        count: r.roiCount,
      })
    : i.busy
      ? "In progress"
      : "Not run";
  const [alignmentStatus, alignmentState] = alignmentStep(i);
  const [inspectStatus, inspectState] = inspectStep(i);
  return {
    state,
    busy: i.busy,
    activityLabel: i.busy ? (r ? "UPDATING" : "ANALYZING") : "LATEST RESULT",
    resultLabel,
    message,
    metrics: [
      { label: "ROI count", value: String(i.rois.length) },
      {
        label: "Reference",
        value: i.reference ? deferred("Captured ({count} ROI)", { count: i.reference.rois.length }) : "Not captured",
      },
      { label: "Alignment", value: alignmentMetric(i) },
      { label: "Run / result", value: runResult },
    ],
    workflowLabel: r ? "COMPLETE" : i.busy ? "RUNNING" : !hasRois ? "NEEDS SETUP" : i.reference ? "READY" : "NEEDS REFERENCE",
    steps: [
      { id: "roi", label: "ROI Setup", ...(hasRois ? { statusLabel: "DONE", state: "done" } : { statusLabel: "CURRENT", state: "current" }) },
      {
        id: "reference",
        label: "Reference",
        ...(i.reference ? { statusLabel: "DONE", state: "done" } : { statusLabel: "CURRENT", state: "current" }),
      },
      { id: "alignment", label: "Alignment", statusLabel: alignmentStatus, state: alignmentState },
      { id: "inspect", label: "Inspect", statusLabel: inspectStatus, state: inspectState },
      {
        id: "report",
        label: "Report",
        ...(i.receipt
          ? { statusLabel: "DONE", state: "done" }
          : r
            ? { statusLabel: "READY", state: "ready" }
            : { statusLabel: "PENDING", state: "pending" }),
      },
    ],
  };
}
