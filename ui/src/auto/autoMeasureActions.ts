// Measuring: a run of the selected tool or of all, the edge preview, the repeatability test, and
// exporting the result and opening its folder.
import type { AutoMeasurementExportFormat } from "../gateway/records";
import { deferred, statusMessage } from "../i18n/messages";
import { autoExportRecipeName, whileBusy } from "../kit/shellPort";
import { mergeAutoMeasurementResults, repeatabilityRangeText } from "./autoResults";
import { selectedTool } from "./autoState";
import { newRunId } from "./autoTools";
import { translateAutoMeasurementMessage } from "../kit/translateAutoMeasurementMessage";
import type { AutoContext } from "./autoContext";

export async function runAutoTools(ctx: AutoContext, all: boolean) {
  const s = ctx.state();
  const selected = selectedTool(s);
  const tools = all ? s.tools.filter((t) => t.enabled) : selected?.enabled ? [selected] : [];
  if (tools.length === 0) {
    ctx.say(all ? "Add and enable at least one automatic tool." : "Select an automatic tool first.");
    return;
  }
  if (ctx.frameMissing("Wait for a preview frame before running.", "Wait for the resumed live frame before running Auto Measurement.")) return;
  await ctx.runBusy(all ? "Running all enabled tools…" : "Running selected tool…", async (stillCurrent) => {
    const answer = await ctx.port.gateway.runAutoMeasurement({
      runId: newRunId(),
      createdAtMs: ctx.port.now(),
      tools,
      calibration: ctx.links.calibration(),
    });
    if (!stillCurrent()) return;
    ctx.dispatch({ type: "resultShown", result: all ? answer : mergeAutoMeasurementResults(ctx.state().result, answer) });
    ctx.say(
      deferred("{measuredCount}/{toolCount} measured · {okCount} OK · {ngCount} NG · {warningCount} warning · {errorCount} error.", {
        measuredCount: answer.measuredCount,
        toolCount: answer.toolCount,
        okCount: answer.okCount,
        ngCount: answer.ngCount,
        warningCount: answer.warningCount,
        errorCount: answer.errorCount,
      }),
    );
  });
}

export async function previewEdges(ctx: AutoContext) {
  const tool = selectedTool(ctx.state());
  if (!tool?.enabled) {
    ctx.say("Select and enable an automatic tool before previewing edges.");
    return;
  }
  if (!tool.searchRoi) {
    ctx.say("Draw a Search ROI before previewing edges.");
    return;
  }
  if (ctx.frameMissing("Wait for a preview frame before previewing edges.", "Wait for the resumed live frame before previewing edges.")) return;
  await ctx.runBusy("Finding edge candidates…", async (stillCurrent) => {
    const preview = await ctx.port.gateway.previewAutoMeasurementEdge({ tool });
    if (!stillCurrent()) return;
    ctx.dispatch({ type: "edgePreviewShown", preview });
    ctx.say(translateAutoMeasurementMessage(preview.message));
  });
}

export async function testRepeatability(ctx: AutoContext) {
  const tool = selectedTool(ctx.state());
  if (!tool?.enabled) {
    ctx.say("Select and enable an automatic tool before testing repeatability.");
    return;
  }
  if (ctx.frameMissing("Wait for a preview frame before running.", "Wait for the resumed live frame before testing repeatability.")) return;
  await ctx.runBusy("Collecting 3 Repeatability samples…", async (stillCurrent) => {
    const answer = await ctx.port.gateway.runAutoMeasurementRepeatability({
      runId: newRunId(),
      createdAtMs: ctx.port.now(),
      tool,
      calibration: ctx.links.calibration(),
      runsRequested: 3,
    });
    if (!stillCurrent()) return;
    ctx.dispatch({
      type: "resultShown",
      result: mergeAutoMeasurementResults(ctx.state().result, { ...answer, results: [answer.latestResult] }),
    });
    const summary = answer.summary;
    ctx.say(
      deferred("Repeatability {quality} · {valid}/{requested} valid · {range}. {message}", {
        quality: statusMessage(summary.quality),
        valid: summary.validRuns,
        requested: summary.runsRequested,
        range: repeatabilityRangeText(summary),
        message: deferred(summary.message, {}),
      }),
    );
  });
}

export async function exportAutoResult(ctx: AutoContext, format: AutoMeasurementExportFormat) {
  const result = ctx.state().result;
  if (!result) {
    ctx.say("Run Selected or Run All before exporting automatic results.");
    return;
  }
  const label = format.toUpperCase();
  await whileBusy(ctx.setBusy, ctx.port, async () => {
    ctx.say(deferred("Exporting Auto Measurement {format}…", { format: label }));
    try {
      const receipt = await ctx.port.gateway.exportAutoMeasurement(
        { recipeName: autoExportRecipeName(ctx.port.reportNames()), frameSource: ctx.port.facts().frameSourceName, result },
        format,
      );
      ctx.dispatch({ type: "exported", receipt });
      ctx.say(deferred("{format} exported · {path}", { format: label, path: receipt.path }));
    } catch (error) {
      ctx.fail(error);
    }
  });
}

export async function openAutoOutput(ctx: AutoContext) {
  const receipt = ctx.state().receipt;
  if (!receipt) return;
  try {
    await ctx.port.gateway.openAutoMeasurementOutput(receipt.runId);
  } catch (error) {
    ctx.fail(error);
  }
}
