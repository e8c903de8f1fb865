// Measuring from the stage or the coordinate form: the tool, the points placed, the rectangle
// drawn, and the evaluation of the finished geometry on the bound evidence frame.
import { settleFocus } from "../gateway/focusReturn";
import type { ImagePoint, ManualMeasurementGeometry, Roi } from "../gateway/records";
import { deferred } from "../i18n/messages";
import { noteWorkspace, whileBusy } from "../kit/shellPort";
import { geometryFromPoints, newDefinition, toolInfo, type ManualTool } from "./manualRules";
import { manualMetricsText } from "../kit/manualMetricsText";
import { previewStoppedText, waitForFrameText, type ManualContext } from "./manualContext";
import { calibrate } from "./calibrationActions";
import { manualControl } from "./manualFocus";

async function measureGeometry(ctx: ManualContext, tool: ManualTool, geometry: ManualMeasurementGeometry) {
  const frameSize = ctx.port.facts().frameSize;
  if (!frameSize) return;
  const stillCurrent = noteWorkspace(ctx.port);
  const generation = ctx.counters.frameGeneration;
  const evidence = ctx.pickEvidence();
  if (!evidence) {
    ctx.say(waitForFrameText);
    return;
  }
  const frozeNow = ctx.counters.frozenEvidenceId === null;
  ctx.counters.frozenEvidenceId = evidence;
  const definition = newDefinition(ctx.state().definitions, tool, geometry);
  await whileBusy(ctx.setBusy, ctx.port, async () => {
    ctx.say(deferred("Evaluating {tool}…", { tool: ctx.toolName(tool) }));
    try {
      const result = await ctx.port.gateway.evaluateManualMeasurement({
        evidenceId: evidence,
        definition,
        calibration: ctx.state().calibration,
        frameSize,
      });
      if (stillCurrent() && ctx.evidenceValid(evidence, generation)) {
        ctx.dispatch({ type: "measured", definition, result });
        ctx.say(deferred("{label} added · {metrics}.", { label: definition.label, metrics: manualMetricsText(result) }));
      }
    } catch (error) {
      // A first measurement that failed must not leave its frame as the bound evidence.
      if (frozeNow && ctx.counters.frozenEvidenceId === evidence) ctx.counters.frozenEvidenceId = null;
      if (ctx.evidenceValid(evidence, generation)) ctx.fail(error);
    }
  });
}

function measurePoints(ctx: ManualContext, tool: ManualTool, points: readonly ImagePoint[]) {
  if (tool === "calibration") return calibrate(ctx, points[0], points[1]);
  const geometry = geometryFromPoints(tool, points);
  return geometry ? measureGeometry(ctx, tool, geometry) : Promise.resolve();
}

export function selectTool(ctx: ManualContext, tool: ManualTool) {
  ctx.dispatch({ type: "toolSelected", tool });
  ctx.port.setGlobalError(null);
  const info = toolInfo(tool);
  ctx.say(
    ctx.counters.previewRunning
      ? deferred("{tool} selected. {instruction} The live preview will keep running.", {
          tool: ctx.toolName(tool),
          instruction: deferred(info.instruction, {}),
        })
      : previewStoppedText,
  );
}

// The pointer went down on the stage: without a frame on screen nothing can be measured.
export function checkFrameOnScreen(ctx: ManualContext) {
  if (ctx.counters.latestEvidenceId === null) ctx.say(waitForFrameText);
}

export function placePoint(ctx: ManualContext, point: ImagePoint): Promise<void> {
  const tool = ctx.state().tool;
  if (ctx.counters.latestEvidenceId === null || ctx.busy() || tool === "rectangle") return Promise.resolve();
  ctx.dispatch({ type: "pointPlaced", point });
  const points = ctx.state().pendingPoints;
  if (tool === "polygon") {
    ctx.say(deferred("Polygon points placed: {count}. Add more or finish the polygon.", { count: points.length }));
    return Promise.resolve();
  }
  const required = toolInfo(tool).points;
  if (points.length < required) {
    ctx.say(deferred("{count} of {required} points placed.", { count: points.length, required }));
    return Promise.resolve();
  }
  ctx.dispatch({ type: "pendingPointsDropped" });
  return measurePoints(ctx, tool, points);
}

export function measureRectangle(ctx: ManualContext, rect: Roi): Promise<void> {
  if (ctx.busy()) return Promise.resolve();
  if (ctx.counters.latestEvidenceId === null) {
    ctx.say(waitForFrameText);
    return Promise.resolve();
  }
  return measureGeometry(ctx, "rectangle", { type: "rectangle", rect });
}

// Finish polygon and Discard unfinished end the input they belong to, which disables or removes
// them: the tool in use, where the next input begins, takes the focus.
export function finishPolygon(ctx: ManualContext): Promise<void> {
  const points = ctx.state().pendingPoints;
  if (points.length < 3) {
    ctx.say("Place at least three points before finishing.");
    return Promise.resolve();
  }
  settleFocus(manualControl.activeTool);
  ctx.dispatch({ type: "pendingPointsDropped" });
  return measureGeometry(ctx, "polygon", { type: "polygon", points });
}

export function measureFromCoordinates(ctx: ManualContext, points: readonly ImagePoint[]): Promise<void> {
  if (ctx.busy()) return Promise.resolve();
  return measurePoints(ctx, ctx.state().tool, points);
}

export function cancelInput(ctx: ManualContext) {
  settleFocus(manualControl.activeTool);
  ctx.dispatch({ type: "pendingPointsDropped" });
  ctx.say("Measurement input cancelled.");
}
