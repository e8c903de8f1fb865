// The measure tab's state and its reducer. The report receipt belongs to one set of calibration
// and definitions, so every change of either clears it.
import type {
  CalibrationInfo,
  CalibrationQualityResult,
  ImagePoint,
  ManualMeasurementDefinition,
  ManualMeasurementResult,
  ReportArtifactReceipt,
} from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import type { ManualTool } from "./manualRules";

export interface ManualState {
  calibration: CalibrationInfo | null;
  calibrationQuality: CalibrationQualityResult | null;
  definitions: ManualMeasurementDefinition[];
  results: ManualMeasurementResult[];
  failures: Record<string, string>;
  receipt: ReportArtifactReceipt | null;
  tool: ManualTool;
  pendingPoints: ImagePoint[];
  knownDistance: number;
  busy: boolean;
  message: DeferredMessage;
}

export const initialManualState: ManualState = {
  calibration: null,
  calibrationQuality: null,
  definitions: [],
  results: [],
  failures: {},
  receipt: null,
  tool: "calibration",
  pendingPoints: [],
  knownDistance: 10,
  busy: false,
  message: "Select a tool, then place points on the image.",
};

export type ManualAction =
  | { type: "messageShown"; message: DeferredMessage }
  | { type: "toolSelected"; tool: ManualTool }
  | { type: "pointPlaced"; point: ImagePoint }
  | { type: "pendingPointsDropped" }
  | { type: "busyChanged"; busy: boolean }
  | { type: "measured"; definition: ManualMeasurementDefinition; result: ManualMeasurementResult }
  | { type: "calibrated"; calibration: CalibrationInfo }
  | { type: "calibrationQualityRead"; quality: CalibrationQualityResult | null }
  | { type: "knownDistanceSet"; distance: number }
  | {
      type: "definitionsRestored";
      definitions: ManualMeasurementDefinition[];
      results: ManualMeasurementResult[];
      failures: Record<string, string>;
    }
  | { type: "calibrationCleared" }
  | { type: "measurementsCleared" }
  | { type: "measurementRemoved"; id: string }
  | { type: "reportSaved"; receipt: ReportArtifactReceipt }
  | { type: "sourceChanged"; preserveSetup: boolean }
  | { type: "controlChanged"; clearCalibration: boolean }
  | { type: "calibrationLoaded"; calibration: CalibrationInfo | null };

export function manualReducer(s: ManualState, a: ManualAction): ManualState {
  switch (a.type) {
    case "messageShown":
      return { ...s, message: a.message };
    case "toolSelected":
      return { ...s, tool: a.tool, pendingPoints: [] };
    case "pointPlaced":
      return { ...s, pendingPoints: [...s.pendingPoints, a.point] };
    case "pendingPointsDropped":
      return s.pendingPoints.length === 0 ? s : { ...s, pendingPoints: [] };
    case "busyChanged":
      return s.busy === a.busy ? s : { ...s, busy: a.busy };
    case "measured":
      return { ...s, definitions: [...s.definitions, a.definition], results: [...s.results, a.result], receipt: null };
    case "calibrated":
      return {
        ...s,
        calibration: a.calibration,
        calibrationQuality: null,
        knownDistance: a.calibration.realDistanceMillimeters,
        receipt: null,
      };
    case "calibrationQualityRead":
      return { ...s, calibrationQuality: a.quality };
    case "knownDistanceSet":
      return { ...s, knownDistance: a.distance };
    case "definitionsRestored":
      return { ...s, definitions: a.definitions, results: a.results, failures: a.failures, receipt: null };
    case "calibrationCleared":
      return {
        ...s,
        calibration: null,
        calibrationQuality: null,
        definitions: [],
        results: [],
        failures: {},
        receipt: null,
        pendingPoints: [],
        tool: "calibration",
      };
    case "measurementsCleared":
      return { ...s, definitions: [], results: [], failures: {}, pendingPoints: [], receipt: null };
    case "measurementRemoved": {
      const failures = { ...s.failures };
      delete failures[a.id];
      return {
        ...s,
        definitions: s.definitions.filter((d) => d.id !== a.id),
        results: s.results.filter((r) => r.measurementId !== a.id),
        failures,
        receipt: null,
      };
    }
    case "reportSaved":
      return { ...s, receipt: a.receipt };
    case "sourceChanged":
      return {
        ...s,
        calibration: a.preserveSetup ? s.calibration : null,
        calibrationQuality: a.preserveSetup ? s.calibrationQuality : null,
        definitions: a.preserveSetup ? s.definitions : [],
        failures: a.preserveSetup ? s.failures : {},
        results: [],
        pendingPoints: [],
        receipt: null,
      };
    case "controlChanged":
      return {
        ...s,
        calibration: a.clearCalibration ? null : s.calibration,
        calibrationQuality: a.clearCalibration ? null : s.calibrationQuality,
        definitions: [],
        results: [],
        failures: {},
        pendingPoints: [],
        receipt: null,
      };
    case "calibrationLoaded":
      return {
        ...s,
        calibration: a.calibration,
        calibrationQuality: null,
        knownDistance: a.calibration ? a.calibration.realDistanceMillimeters : s.knownDistance,
        receipt: null,
      };
  }
}
