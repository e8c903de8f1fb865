// The shared calibration: made from two points and a known distance, its distance changed,
// cleared or loaded, and its quality read for the current frame.
// A calibration answer counts only for the configuration and evidence it was asked for; then
// the existing measurements are evaluated again with the new scale on the same frame.
import type { CalibrationInfo, ImagePoint, Size } from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";
import { whileBusy } from "../kit/shellPort";
import { knownDistanceApplied, limitKnownDistance } from "./manualRules";
import { waitForFrameText, type ManualContext } from "./manualContext";
import { restoreManualMeasurements } from "./manualRestoreActions";
import { settleFocus } from "../gateway/focusReturn";

async function applyCalibration(ctx: ManualContext, calibration: CalibrationInfo, evidence: string, generation: number, configurationEpoch: number) {
  if (ctx.counters.configurationEpoch !== configurationEpoch || !ctx.evidenceValid(evidence, generation)) return false;
  ctx.counters.frozenEvidenceId = evidence;
  ctx.counters.workspaceEpoch += 1;
  ctx.dispatch({ type: "calibrated", calibration });
  ctx.links.calibrationApplied();
  return restoreManualMeasurements(ctx, {
    definitions: ctx.state().definitions,
    calibration,
    frameSize: calibration.frameSize,
    isWanted: () => ctx.counters.configurationEpoch === configurationEpoch,
    displayedFrameOnly: false,
    configurationEpoch,
  });
}

async function calibrateWith(
  ctx: ManualContext,
  progress: DeferredMessage,
  request: { point1: ImagePoint; point2: ImagePoint; frameSize: Size; distance: number },
  done: (calibration: CalibrationInfo) => DeferredMessage,
  noEvidenceText: string,
) {
  const generation = ctx.counters.frameGeneration;
  const configurationEpoch = ctx.counters.configurationEpoch;
  const evidence = ctx.pickEvidence();
  const stillValid = () => ctx.counters.configurationEpoch === configurationEpoch && (evidence === null || ctx.evidenceValid(evidence, generation));
  await whileBusy(ctx.setBusy, ctx.port, async () => {
    ctx.say(progress);
    try {
      if (!evidence) throw new Error(noEvidenceText);
      const calibration = await ctx.port.gateway.calibrateMeasurement({
        evidenceId: evidence,
        point1: request.point1,
        point2: request.point2,
        realDistanceMillimeters: request.distance,
        frameSize: request.frameSize,
        createdAtMs: ctx.port.now(),
      });
      if (await applyCalibration(ctx, calibration, evidence, generation, configurationEpoch)) ctx.say(done(calibration));
    } catch (error) {
      if (stillValid()) ctx.fail(error);
    }
  });
}

export function calibrate(ctx: ManualContext, point1: ImagePoint, point2: ImagePoint) {
  const frameSize = ctx.port.facts().frameSize;
  if (!frameSize) return Promise.resolve();
  if (!ctx.pickEvidence()) {
    ctx.say(waitForFrameText);
    return Promise.resolve();
  }
  return calibrateWith(ctx, 
    "Calculating calibration…",
    { point1, point2, frameSize, distance: ctx.state().knownDistance },
    (calibration) =>
      deferred("Calibrated · {scale} mm/px over {pixels} px.", {
        scale: fixed(calibration.millimetersPerPixel, 6),
        pixels: fixed(calibration.pixelDistance, 1),
      }),
    waitForFrameText,
  );
}

export function setKnownDistance(ctx: ManualContext, value: number) {
  const distance = limitKnownDistance(value);
  ctx.dispatch({ type: "knownDistanceSet", distance });
  ctx.say(
    ctx.state().calibration
      ? deferred("Known distance changed to {distance} mm. Press Enter or leave the field to apply it to the current calibration.", {
          distance,
        })
      : deferred("Known distance set to {distance} mm. Place two calibration points to create the scale.", { distance }),
  );
}

export function commitKnownDistance(ctx: ManualContext): Promise<void> {
  const s = ctx.state();
  const distance = s.knownDistance;
  if (!s.calibration) {
    ctx.say(deferred("Known distance set to {distance} mm. Select Calibrate and place two points to create the scale.", { distance }));
    return Promise.resolve();
  }
  if (knownDistanceApplied(distance, s.calibration.realDistanceMillimeters)) {
    ctx.say(deferred("Known distance {distance} mm is already applied to the current calibration.", { distance }));
    return Promise.resolve();
  }
  if (ctx.busy()) return Promise.resolve();
  const current = s.calibration;
  return calibrateWith(ctx, 
    "Updating calibration distance…",
    { point1: current.point1, point2: current.point2, frameSize: current.frameSize, distance },
    (calibration) =>
      deferred("Calibration updated to {distance} mm · {scale} mm/px. Existing measurements were recalculated.", {
        distance,
        scale: fixed(calibration.millimetersPerPixel, 6),
      }),
    "Wait for the live preview to display a frame before updating the known distance.",
  );
}

// The button disables itself: the panel's first control takes the focus.
export function clearCalibration(ctx: ManualContext) {
  settleFocus();
  ctx.counters.configurationEpoch += 1;
  ctx.counters.workspaceEpoch += 1;
  const count = ctx.state().definitions.length;
  ctx.dispatch({ type: "calibrationCleared" });
  ctx.counters.frozenEvidenceId = null;
  ctx.links.sharedCalibrationCleared();
  ctx.say(
    count === 0
      ? "Shared calibration cleared. Set a new calibration before measuring physical dimensions."
      : deferred(
          count === 1
            ? "Shared calibration cleared with {count} dependent measurement. Set a new calibration before measuring physical dimensions."
            : "Shared calibration cleared with {count} dependent measurements. Set a new calibration before measuring physical dimensions.",
          { count },
        ),
  );
}

// Asked whenever the calibration or the system status changes; only the newest answer counts.
export async function refreshCalibrationQuality(ctx: ManualContext) {
  const frameSize = ctx.port.facts().frameSize;
  if (!frameSize) return;
  ctx.qualityRequests += 1;
  const asked = ctx.qualityRequests;
  try {
    const quality = await ctx.port.gateway.getCalibrationQuality(ctx.state().calibration, frameSize);
    if (asked === ctx.qualityRequests) ctx.dispatch({ type: "calibrationQualityRead", quality });
  } catch (error) {
    if (asked === ctx.qualityRequests) ctx.port.setGlobalError(mapCommandError(error));
  }
}

// A loaded project or recipe brings its calibration; its definitions come by the restore.
export function loadCalibration(ctx: ManualContext, calibration: CalibrationInfo | null) {
  ctx.dispatch({ type: "calibrationLoaded", calibration });
}
