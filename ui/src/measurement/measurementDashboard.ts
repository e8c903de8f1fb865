// The measurement board and workflow steps of the measure tab (manual mode) and the auto measure
// tab (auto mode), built from one input so that both tabs agree on branch and calibration.
import type {
  AutoMeasurementBatchResult,
  AutoMeasurementTool,
  CalibrationInfo,
  CalibrationQualityResult,
  ManualMeasurementDefinition,
  ManualMeasurementResult,
  ReportArtifactReceipt,
} from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import type { BoardMetric } from "../kit/StatusBoard";
import type { WorkflowStep } from "../kit/WorkflowStatusSection";
import { valuesMessage } from "../kit/valuesMessage";
import { manualMetricsText } from "../kit/manualMetricsText";
import { calibrationScaleLabel } from "../kit/calibrationScaleLabel";

export interface MeasurementDashboardInput {
  mode: "manual" | "auto";
  previewRunning: boolean;
  busy: boolean;
  calibration: CalibrationInfo | null;
  calibrationQuality: CalibrationQualityResult | null;
  manualMeasurements: readonly ManualMeasurementDefinition[];
  manualResults: readonly ManualMeasurementResult[];
  manualReport: ReportArtifactReceipt | null;
  autoTools: readonly AutoMeasurementTool[];
  selectedAutoToolId: string | null;
  autoResult: AutoMeasurementBatchResult | null;
  recipeSaved: boolean;
}

export interface MeasurementDashboardModel {
  state: string;
  busy: boolean;
  activityLabel: string;
  resultLabel: string;
  message: DeferredMessage;
  branchLabel: string;
  calibrationLabel: DeferredMessage;
  resultCountLabel: DeferredMessage;
  outputLabel: string;
  workflowLabel: string;
  workflowSteps: WorkflowStep[];
}

export function measurementBoardMetrics(m: MeasurementDashboardModel): BoardMetric[] {
  return [
    { label: "Measurement branch", value: m.branchLabel },
    { label: "Calibration", value: m.calibrationLabel },
    { label: "Current results", value: m.resultCountLabel },
    { label: "Output", value: m.outputLabel },
  ];
}

const step = (id: string, label: string, statusLabel: string, state: string): WorkflowStep => ({ id, label, statusLabel, state });

function manualModel(i: MeasurementDashboardInput, common: Pick<MeasurementDashboardModel, "branchLabel" | "calibrationLabel">): MeasurementDashboardModel {
  const latest = i.manualResults[i.manualResults.length - 1] ?? null;
  const count = i.manualResults.length;
  const hasResults = count > 0;
  return {
    ...common,
    busy: i.busy,
    state: latest ? "measured" : i.busy ? "analyzing" : "idle",
    activityLabel: i.busy ? (latest ? "UPDATING" : "MEASURING") : "LATEST RESULT",
    resultLabel: latest ? "MEASURED" : i.busy ? "MEASURING" : i.previewRunning ? "LIVE PREVIEW" : "PREVIEW STOPPED",
    message: latest
      ? `${latest.label} · ${manualMetricsText(latest)}`
      : i.busy
        ? "Evaluating the current manual measurement…"
        : i.previewRunning
          ? "Select a tool, then click or drag directly on the live preview. Video remains active while evidence stays traceable."
          : "Return to Camera or Inspect to resume the preview, then reopen Measure if automatic resume needs another attempt.",
    resultCountLabel: deferred(count === 1 ? "{count} result" : "{count} results", { count }),
    outputLabel: i.manualReport ? "Report saved" : hasResults ? "Ready to export" : "Not run",
    workflowLabel: latest ? "COMPLETE" : i.busy ? "RUNNING" : i.previewRunning ? "LIVE" : "STOPPED",
    workflowSteps: [
      i.previewRunning ? step("frame", "Evidence Frame", "LIVE", "current") : step("frame", "Evidence Frame", "STOPPED", "warning"),
      i.calibration ? step("calibration", "Calibration", "DONE", "done") : step("calibration", "Calibration", "OPTIONAL", "optional"),
      hasResults
        ? step("measure", "Measure", "DONE", "done")
        : i.busy
          ? step("measure", "Measure", "RUNNING", "running")
          : step("measure", "Measure", "CURRENT", "current"),
      hasResults ? step("results", "Results", "DONE", "done") : step("results", "Results", "PENDING", "pending"),
      i.manualReport
        ? step("export", "Export", "DONE", "done")
        : hasResults
          ? step("export", "Export", "READY", "ready")
          : step("export", "Export", "PENDING", "pending"),
    ],
  };
}

// The verdict the counts of a run give, worst first: [state, result label, step label, step state].
function runVerdict(r: AutoMeasurementBatchResult): [string, string, string, string] | null {
  if (r.errorCount > 0) return ["failed", "ERROR", "ERROR", "failed"];
  if (r.ngCount > 0) return ["ng", "NG", "NG", "ng"];
  if (r.warningCount > 0) return ["warning", "WARNING", "WARNING", "warning"];
  if (r.okCount > 0) return ["ok", "OK", "OK", "ok"];
  if (r.measuredCount > 0) return ["measured", "MEASURED", "MEASURED", "done"];
  return null;
}

function autoRunMessage(i: MeasurementDashboardInput, r: AutoMeasurementBatchResult): DeferredMessage {
  const shown = r.results.find((x) => x.toolId === i.selectedAutoToolId) ?? r.results[r.results.length - 1] ?? null;
  const counts = { measured: r.measuredCount, total: r.toolCount };
  if (shown && shown.values.length > 0) {
    return deferred("{tool} · {values} · {measured}/{total} tools measured.", {
      tool: shown.toolName,
      values: valuesMessage(shown.values, 2),
      ...counts,
    });
  }
  if (r.measuredCount > 0 && r.okCount + r.ngCount + r.warningCount + r.errorCount === 0) {
    return deferred("{measured}/{total} tools measured · Measure Only does not produce an OK/NG decision.", counts);
  }
  return deferred("{measured}/{total} tools measured · {ok} OK · {ng} NG · {warning} warning · {error} error.", {
    ...counts,
    ok: r.okCount,
    ng: r.ngCount,
    warning: r.warningCount,
    error: r.errorCount,
  });
}

function autoModel(i: MeasurementDashboardInput, common: Pick<MeasurementDashboardModel, "branchLabel" | "calibrationLabel">): MeasurementDashboardModel {
  const enabled = i.autoTools.filter((t) => t.enabled);
  const e = enabled.length;
  const m = enabled.filter((t) => !t.searchRoi).length;
  const r = i.autoResult;
  const verdict = r ? runVerdict(r) : null;
  const ready = e > 0 && m === 0;
  const message: DeferredMessage = r
    ? autoRunMessage(i, r)
    : i.busy
      ? "Running the configured automatic measurement tools…"
      : e === 0
        ? "Add and enable an Auto Measurement tool to begin."
        : m > 0
          ? deferred(m === 1 ? "Define Search ROI for {count} enabled tool." : "Define Search ROI for {count} enabled tools.", { count: m })
          : "All enabled tools have Search ROIs and are ready to run.";
  const run: WorkflowStep = verdict
    ? step("run", "Run", verdict[2], verdict[3])
    : i.busy
      ? step("run", "Run", "RUNNING", "running")
      : ready
        ? step("run", "Run", "CURRENT", "current")
        : step("run", "Run", "PENDING", "pending");
  return {
    ...common,
    busy: i.busy,
    state: verdict ? verdict[0] : i.busy ? "analyzing" : ready ? "ready" : "idle",
    activityLabel: i.busy ? (r ? "UPDATING" : "MEASURING") : "LATEST RESULT",
    resultLabel: verdict ? verdict[1] : i.busy ? "MEASURING" : e === 0 ? "SETUP" : m > 0 ? "NEEDS ROI" : "READY",
    message,
    resultCountLabel: r
      ? deferred("{measured}/{total} measured", { measured: r.measuredCount, total: r.toolCount })
      : deferred(e === 1 ? "{count} enabled tool" : "{count} enabled tools", { count: e }),
    outputLabel: r ? "JSON / CSV ready" : "Not run",
    workflowLabel: r ? "COMPLETE" : i.busy ? "RUNNING" : ready ? "READY" : "NEEDS SETUP",
    workflowSteps: [
      i.calibration ? step("calibration", "Calibration", "DONE", "done") : step("calibration", "Calibration", "OPTIONAL", "optional"),
      e > 0 ? step("tools", "Tool Setup", "DONE", "done") : step("tools", "Tool Setup", "CURRENT", "current"),
      e === 0 ? step("roi", "Search ROI", "PENDING", "pending") : m > 0 ? step("roi", "Search ROI", "CURRENT", "current") : step("roi", "Search ROI", "DONE", "done"),
      run,
      i.recipeSaved
        ? step("recipe", "Save Recipe", "DONE", "done")
        : ready
          ? step("recipe", "Save Recipe", "READY", "ready")
          : step("recipe", "Save Recipe", "PENDING", "pending"),
    ],
  };
}

export function buildMeasurementDashboard(i: MeasurementDashboardInput): MeasurementDashboardModel {
  const manual = i.manualMeasurements.length > 0;
  const auto = i.autoTools.length > 0;
  const common = {
    branchLabel: manual && auto ? "Manual + Auto" : manual ? "Manual" : auto ? "Auto" : "Not configured",
    calibrationLabel: calibrationScaleLabel(i.calibration, i.calibrationQuality),
  };
  return i.mode === "auto" ? autoModel(i, common) : manualModel(i, common);
}
