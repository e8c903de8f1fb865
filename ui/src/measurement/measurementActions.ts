// What the measure tab does. Every call binds to one frozen evidence frame: the first measurement
// or calibration freezes the frame it used, later ones reuse it while the video keeps running, and
// an answer whose frame, configuration or setup is gone is dropped.
import type {
  CalibrationInfo,
  ImagePoint,
  ManualMeasurementDefinition,
  ManualMeasurementGeometry,
  ManualMeasurementResult,
  Roi,
  Size,
} from "../gateway/records";
import { commandErrorCode, mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";
import type { PanelStore } from "../kit/panelStore";
import { exportProjectName, noteEpoch, noteWorkspace, whileBusy, type ShellPort } from "../kit/shellPort";
import { geometryFromPoints, knownDistanceApplied, limitKnownDistance, newDefinition, restorationFailureText, toolInfo, type ManualTool } from "./manualRules";
import type { ManualAction, ManualState } from "./measurementState";
import { manualMetricsText } from "../kit/manualMetricsText";

export type ManualStore = PanelStore<ManualState, ManualAction>;

// How the measure tab reaches the other panels and the shell's inputs.
export interface ManualLinks {
  // A new calibration makes the automatic results and the workflow result stale.
  calibrationApplied: () => void;
  sharedCalibrationCleared: () => void;
  // Library operations and an active batch make the panel inert as well.
  externallyBusy: () => boolean;
}

export interface RestoreRequest {
  definitions: ManualMeasurementDefinition[];
  calibration: CalibrationInfo | null;
  frameSize: Size;
  isWanted: () => boolean;
  displayedFrameOnly: boolean;
  configurationEpoch: number;
}

export const previewStoppedText =
  "Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.";
const waitForFrameText = "Wait for the live preview to display a frame, then try the measurement again.";

export function createManualActions(port: ShellPort, store: ManualStore, links: ManualLinks) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const c = port.counters;
  const say = (message: DeferredMessage) => dispatch({ type: "messageShown", message });
  const busy = () => state().busy || links.externallyBusy();
  const setBusy = (value: boolean) => dispatch({ type: "busyChanged", busy: value });
  const toolName = (tool: ManualTool) => deferred(toolInfo(tool).name, {});
  const pickEvidence = () => c.frozenEvidenceId ?? c.latestEvidenceId;
  // Evidence taken under generation g stays valid while the generation holds and either the
  // video runs or that frame is still the one on screen.
  const evidenceValid = (evidence: string, generation: number) =>
    c.frameGeneration === generation && (c.previewRunning || c.latestEvidenceId === evidence);
  const fail = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };
  let qualityRequest = 0;

  async function restore(r: RestoreRequest): Promise<boolean> {
    if (!r.isWanted()) return false;
    if (r.definitions.length === 0) {
      dispatch({ type: "definitionsRestored", definitions: [], results: [], failures: {} });
      c.pendingRestore = null;
      c.frozenEvidenceId = null;
      return true;
    }
    const evidence = r.displayedFrameOnly ? c.latestEvidenceId : pickEvidence();
    if (!evidence) {
      if (!r.isWanted()) return false;
      dispatch({ type: "definitionsRestored", definitions: r.definitions, results: [], failures: {} });
      c.frozenEvidenceId = null;
      c.pendingRestore = {
        configurationEpoch: r.configurationEpoch,
        definitions: r.definitions,
        calibration: r.calibration,
        frameSize: r.frameSize,
      };
      say("Definitions loaded. Wait for a live preview frame before evaluating them.");
      return true;
    }
    const generation = c.frameGeneration;
    const results: ManualMeasurementResult[] = [];
    const failures: Record<string, string> = {};
    for (const definition of r.definitions) {
      try {
        results.push(
          await port.gateway.evaluateManualMeasurement({
            evidenceId: evidence,
            definition,
            calibration: r.calibration,
            frameSize: r.frameSize,
          }),
        );
      } catch (error) {
        failures[definition.id] = restorationFailureText(commandErrorCode(error));
      }
      if (!r.isWanted() || !evidenceValid(evidence, generation)) return false;
    }
    dispatch({ type: "definitionsRestored", definitions: r.definitions, results, failures });
    c.pendingRestore = null;
    const skipped = Object.keys(failures).length;
    if (skipped > 0) {
      c.frozenEvidenceId = results.length > 0 ? evidence : null;
      say(
        deferred("Measurements restored: {restored}; could not evaluate: {skipped}. Review each affected item below.", {
          restored: results.length,
          skipped,
        }),
      );
    } else {
      c.frozenEvidenceId = evidence;
      say(deferred("Measurements restored: {count}.", { count: results.length }));
    }
    return true;
  }

  // A calibration answer counts only for the configuration and evidence it was asked for; then
  // the existing measurements are evaluated again with the new scale on the same frame.
  async function applyCalibration(calibration: CalibrationInfo, evidence: string, generation: number, configurationEpoch: number) {
    if (c.configurationEpoch !== configurationEpoch || !evidenceValid(evidence, generation)) return false;
    c.frozenEvidenceId = evidence;
    c.workspaceEpoch += 1;
    dispatch({ type: "calibrated", calibration });
    links.calibrationApplied();
    return restore({
      definitions: state().definitions,
      calibration,
      frameSize: calibration.frameSize,
      isWanted: () => c.configurationEpoch === configurationEpoch,
      displayedFrameOnly: false,
      configurationEpoch,
    });
  }

  async function calibrateWith(
    progress: DeferredMessage,
    request: { point1: ImagePoint; point2: ImagePoint; frameSize: Size; distance: number },
    done: (calibration: CalibrationInfo) => DeferredMessage,
    noEvidenceText: string,
  ) {
    const generation = c.frameGeneration;
    const configurationEpoch = c.configurationEpoch;
    const evidence = pickEvidence();
    const stillValid = () => c.configurationEpoch === configurationEpoch && (evidence === null || evidenceValid(evidence, generation));
    await whileBusy(setBusy, port, async () => {
      say(progress);
      try {
        if (!evidence) throw new Error(noEvidenceText);
        const calibration = await port.gateway.calibrateMeasurement({
          evidenceId: evidence,
          point1: request.point1,
          point2: request.point2,
          realDistanceMillimeters: request.distance,
          frameSize: request.frameSize,
          createdAtMs: port.now(),
        });
        if (await applyCalibration(calibration, evidence, generation, configurationEpoch)) say(done(calibration));
      } catch (error) {
        if (stillValid()) fail(error);
      }
    });
  }

  function calibrate(point1: ImagePoint, point2: ImagePoint) {
    const frameSize = port.facts().frameSize;
    if (!frameSize) return Promise.resolve();
    if (!pickEvidence()) {
      say(waitForFrameText);
      return Promise.resolve();
    }
    return calibrateWith(
      "Calculating calibration…",
      { point1, point2, frameSize, distance: state().knownDistance },
      (c) =>
        deferred("Calibrated · {scale} mm/px over {pixels} px.", {
          scale: fixed(c.millimetersPerPixel, 6),
          pixels: fixed(c.pixelDistance, 1),
        }),
      waitForFrameText,
    );
  }

  async function measureGeometry(tool: ManualTool, geometry: ManualMeasurementGeometry) {
    const frameSize = port.facts().frameSize;
    if (!frameSize) return;
    const stillCurrent = noteWorkspace(port);
    const generation = c.frameGeneration;
    const evidence = pickEvidence();
    if (!evidence) {
      say(waitForFrameText);
      return;
    }
    const frozeNow = c.frozenEvidenceId === null;
    c.frozenEvidenceId = evidence;
    const definition = newDefinition(state().definitions, tool, geometry);
    await whileBusy(setBusy, port, async () => {
      say(deferred("Evaluating {tool}…", { tool: toolName(tool) }));
      try {
        const result = await port.gateway.evaluateManualMeasurement({
          evidenceId: evidence,
          definition,
          calibration: state().calibration,
          frameSize,
        });
        if (stillCurrent() && evidenceValid(evidence, generation)) {
          dispatch({ type: "measured", definition, result });
          say(deferred("{label} added · {metrics}.", { label: definition.label, metrics: manualMetricsText(result) }));
        }
      } catch (error) {
        // A first measurement that failed must not leave its frame as the bound evidence.
        if (frozeNow && c.frozenEvidenceId === evidence) c.frozenEvidenceId = null;
        if (evidenceValid(evidence, generation)) fail(error);
      }
    });
  }

  function measurePoints(tool: ManualTool, points: readonly ImagePoint[]) {
    if (tool === "calibration") return calibrate(points[0], points[1]);
    const geometry = geometryFromPoints(tool, points);
    return geometry ? measureGeometry(tool, geometry) : Promise.resolve();
  }

  return {
    restoreManualMeasurements: restore,

    selectTool(tool: ManualTool) {
      dispatch({ type: "toolSelected", tool });
      port.setGlobalError(null);
      const info = toolInfo(tool);
      say(
        c.previewRunning
          ? deferred("{tool} selected. {instruction} The live preview will keep running.", {
              tool: toolName(tool),
              instruction: deferred(info.instruction, {}),
            })
          : previewStoppedText,
      );
    },

    // The pointer went down on the stage: without a frame on screen nothing can be measured.
    checkFrameOnScreen() {
      if (c.latestEvidenceId === null) say(waitForFrameText);
    },

    placePoint(point: ImagePoint): Promise<void> {
      const tool = state().tool;
      if (c.latestEvidenceId === null || busy() || tool === "rectangle") return Promise.resolve();
      dispatch({ type: "pointPlaced", point });
      const points = state().pendingPoints;
      if (tool === "polygon") {
        say(deferred("Polygon points placed: {count}. Add more or finish the polygon.", { count: points.length }));
        return Promise.resolve();
      }
      const required = toolInfo(tool).points;
      if (points.length < required) {
        say(deferred("{count} of {required} points placed.", { count: points.length, required }));
        return Promise.resolve();
      }
      dispatch({ type: "pendingPointsDropped" });
      return measurePoints(tool, points);
    },

    measureRectangle(rect: Roi): Promise<void> {
      if (busy()) return Promise.resolve();
      if (c.latestEvidenceId === null) {
        say(waitForFrameText);
        return Promise.resolve();
      }
      return measureGeometry("rectangle", { type: "rectangle", rect });
    },

    finishPolygon(): Promise<void> {
      const points = state().pendingPoints;
      if (points.length < 3) {
        say("Place at least three points before finishing.");
        return Promise.resolve();
      }
      dispatch({ type: "pendingPointsDropped" });
      return measureGeometry("polygon", { type: "polygon", points });
    },

    measureFromCoordinates(points: readonly ImagePoint[]): Promise<void> {
      if (busy()) return Promise.resolve();
      return measurePoints(state().tool, points);
    },

    setKnownDistance(value: number) {
      const distance = limitKnownDistance(value);
      dispatch({ type: "knownDistanceSet", distance });
      say(
        state().calibration
          ? deferred("Known distance changed to {distance} mm. Press Enter or leave the field to apply it to the current calibration.", {
              distance,
            })
          : deferred("Known distance set to {distance} mm. Place two calibration points to create the scale.", { distance }),
      );
    },

    commitKnownDistance(): Promise<void> {
      const s = state();
      const distance = s.knownDistance;
      if (!s.calibration) {
        say(deferred("Known distance set to {distance} mm. Select Calibrate and place two points to create the scale.", { distance }));
        return Promise.resolve();
      }
      if (knownDistanceApplied(distance, s.calibration.realDistanceMillimeters)) {
        say(deferred("Known distance {distance} mm is already applied to the current calibration.", { distance }));
        return Promise.resolve();
      }
      if (busy()) return Promise.resolve();
      const current = s.calibration;
      return calibrateWith(
        "Updating calibration distance…",
        { point1: current.point1, point2: current.point2, frameSize: current.frameSize, distance },
        (c) =>
          deferred("Calibration updated to {distance} mm · {scale} mm/px. Existing measurements were recalculated.", {
            distance,
            scale: fixed(c.millimetersPerPixel, 6),
          }),
        "Wait for the live preview to display a frame before updating the known distance.",
      );
    },

    clearCalibration() {
      c.configurationEpoch += 1;
      c.workspaceEpoch += 1;
      const count = state().definitions.length;
      dispatch({ type: "calibrationCleared" });
      c.frozenEvidenceId = null;
      links.sharedCalibrationCleared();
      say(
        count === 0
          ? "Shared calibration cleared. Set a new calibration before measuring physical dimensions."
          : deferred(
              count === 1
                ? "Shared calibration cleared with {count} dependent measurement. Set a new calibration before measuring physical dimensions."
                : "Shared calibration cleared with {count} dependent measurements. Set a new calibration before measuring physical dimensions.",
              { count },
            ),
      );
    },

    clearMeasurements() {
      c.configurationEpoch += 1;
      c.pendingRestore = null;
      c.frozenEvidenceId = null;
      dispatch({ type: "measurementsCleared" });
      say("All manual measurements cleared.");
    },

    removeMeasurement(id: string) {
      c.configurationEpoch += 1;
      c.pendingRestore = null;
      dispatch({ type: "measurementRemoved", id });
      if (state().definitions.length === 0) c.frozenEvidenceId = null;
      say("Measurement removed.");
    },

    async exportReport() {
      const frameSize = port.facts().frameSize;
      const s = state();
      if (!frameSize || s.results.length === 0) {
        say("Add at least one completed measurement before exporting.");
        return;
      }
      const stillCurrent = noteEpoch(port);
      await whileBusy(setBusy, port, async () => {
        say("Writing measurement evidence, JSON, CSV, and PDF…");
        try {
          const receipt = await port.gateway.exportManualMeasurementReport({
            projectName: exportProjectName(port.reportNames()),
            frameSource: port.facts().frameSourceName,
            frameSize,
            calibration: s.calibration,
            results: s.results,
            includePdf: true,
            includeCsv: true,
            includeAnnotatedImage: true,
          });
          if (!stillCurrent()) return;
          dispatch({ type: "reportSaved", receipt });
          say(deferred("Measurement report saved · {path}", { path: receipt.outputFolder }));
        } catch (error) {
          if (stillCurrent()) fail(error);
        }
      });
    },

    async openOutput() {
      const receipt = state().receipt;
      if (!receipt) return;
      try {
        await port.gateway.openReportOutput("measurement", receipt.reportId);
      } catch (error) {
        port.setGlobalError(mapCommandError(error));
      }
    },

    // Asked whenever the calibration or the system status changes; only the newest answer counts.
    async refreshCalibrationQuality() {
      const frameSize = port.facts().frameSize;
      if (!frameSize) return;
      qualityRequest += 1;
      const asked = qualityRequest;
      try {
        const quality = await port.gateway.getCalibrationQuality(state().calibration, frameSize);
        if (asked === qualityRequest) dispatch({ type: "calibrationQualityRead", quality });
      } catch (error) {
        if (asked === qualityRequest) port.setGlobalError(mapCommandError(error));
      }
    },

    // A pending restore meets its first painted frame; only the newest such restore ends busy.
    async restorePendingOnFrame() {
      const pending = c.pendingRestore;
      if (!pending) return;
      c.pendingRestore = null;
      if (pending.configurationEpoch !== c.configurationEpoch) return;
      c.restoreNumber += 1;
      const number = c.restoreNumber;
      setBusy(true);
      try {
        await restore({
          ...pending,
          isWanted: () => c.configurationEpoch === pending.configurationEpoch,
          displayedFrameOnly: true,
        });
      } finally {
        if (c.restoreNumber === number) setBusy(false);
      }
    },

    // Transitions the shell calls.
    setMessage: say,
    tabEntered() {
      dispatch({ type: "pendingPointsDropped" });
      say(
        c.previewRunning
          ? deferred("Live preview stays active. {instruction}", { instruction: deferred(toolInfo(state().tool).instruction, {}) })
          : previewStoppedText,
      );
    },
    leaveTab() {
      dispatch({ type: "pendingPointsDropped" });
    },
    cancelInput() {
      dispatch({ type: "pendingPointsDropped" });
      say("Measurement input cancelled.");
    },
    sourceChanged(preserveSetup: boolean) {
      if (!preserveSetup) c.configurationEpoch += 1;
      dispatch({ type: "sourceChanged", preserveSetup });
      say(
        preserveSetup
          ? "Previous camera format restored. Recheck calibration and measurements before using them."
          : "Camera source changed. Recalibrate and recreate manual measurements.",
      );
    },
    controlChanged(clearCalibration: boolean, message: DeferredMessage) {
      c.configurationEpoch += 1;
      dispatch({ type: "controlChanged", clearCalibration });
      say(message);
    },
    // A loaded project or recipe brings its calibration; its definitions come by the restore.
    loadCalibration(calibration: CalibrationInfo | null) {
      dispatch({ type: "calibrationLoaded", calibration });
    },
  };
}

export type ManualActions = ReturnType<typeof createManualActions>;
