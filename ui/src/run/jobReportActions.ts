// The job report: one report over the workspace's latest results and the latest workflow run.
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import type { JobReportReceipt } from "./runState";
import { holding, staleResult, type RunContext } from "./runContext";

export async function exportJobReport(ctx: RunContext) {
  const s = ctx.state();
  if (s.result && s.resultRecovered) {
    ctx.change({ jobReportMessage: "A recovered Workflow result cannot be combined with current workspace results. Run the current Recipe before exporting a Job Report." });
    return;
  }
  if (s.result && staleResult(ctx)) {
    ctx.change({ jobReportMessage: "The latest Workflow result belongs to an older setup. Run the current Recipe before exporting a Job Report." });
    return;
  }
  const inputs = ctx.port.jobReportInputs();
  if (!inputs.inspectionResult && inputs.manualMeasurementResults.length === 0 && !inputs.autoMeasurementResult && !s.result) {
    ctx.change({ jobReportMessage: "Run Inspection, Manual Measurement, Auto Measurement, or Workflow before exporting a Job Report." });
    return;
  }
  const epoch = ctx.port.shared.workspaceEpoch;
  await holding(ctx, "jobReportTokens", async () => {
    ctx.port.setGlobalError(null);
    ctx.change({ jobReportMessage: "Exporting unified Job Report…" });
    const result = s.result;
    try {
      const receipt = (await ctx.port.gateway.exportJobReport({
        projectName: inputs.projectName,
        frameSource: ctx.port.frameSourceName(),
        inspectionResult: inputs.inspectionResult,
        manualMeasurementResults: inputs.manualMeasurementResults,
        autoMeasurementResult: inputs.autoMeasurementResult,
        workflowResult: result
          ? {
              runId: result.runId,
              recipeName: result.recipeName,
              overallStatus: result.overallStatus,
              outputFolder: result.outputFolder,
              reportId: result.reportArtifacts?.reportId ?? null,
            }
          : null,
        inspectionArtifacts: inputs.inspectionArtifacts,
        manualMeasurementArtifacts: inputs.manualMeasurementArtifacts,
        includePdf: true,
        includeCsv: true,
      })) as JobReportReceipt;
      if (epoch !== ctx.port.shared.workspaceEpoch) return;
      ctx.change({ jobReport: receipt, jobReportMessage: deferred("Unified Job Report exported · {path}", { path: receipt.outputFolder }) });
    } catch (error) {
      if (epoch !== ctx.port.shared.workspaceEpoch) return;
      const text = mapCommandError(error);
      ctx.port.setGlobalError(text);
      ctx.change({ jobReportMessage: text });
    }
  });
}

export async function openJobReport(ctx: RunContext) {
  const report = ctx.state().jobReport;
  if (!report) return;
  try {
    await ctx.port.gateway.openReportOutput("job", report.reportId);
  } catch (error) {
    ctx.port.setGlobalError(mapCommandError(error));
  }
}
