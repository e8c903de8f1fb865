// Small complete records for the tests, each overridable field by field.
import type {
  AutoMeasurementBatchResult,
  CameraControlDescriptor,
  AutoMeasurementRepeatabilitySummary,
  AutoMeasurementToolResult,
  CalibrationInfo,
  ManualMeasurementResult,
  ReferenceAsset,
  ReferenceInspectionResult,
  ReferenceRoiInspectionResult,
  ReportArtifactReceipt,
} from "../gateway/records";
import { defaultReferenceComparison } from "../kit/defaults";

const size = { width: 1280, height: 720 };

export function referenceAsset(changes: Partial<ReferenceAsset> = {}): ReferenceAsset {
  return {
    id: "reference-1",
    createdAtMs: 1,
    cameraName: "Synthetic camera",
    requestedResolution: "1280 x 720",
    frameSize: size,
    rawImageRelativePath: "reference_raw.jpg",
    rawImageSha256: "ab",
    annotatedImageRelativePath: null,
    metadataRelativePath: null,
    rois: [],
    ...changes,
  };
}

export function roiResult(changes: Partial<ReferenceRoiInspectionResult> = {}): ReferenceRoiInspectionResult {
  return {
    roiId: "roi-1",
    roiName: "Inspection ROI 1",
    roi: { x: 0, y: 0, width: 10, height: 10 },
    alignedX: 0,
    alignedY: 0,
    localOffsetX: 0,
    localOffsetY: 0,
    localMatchScore: null,
    localRefinementStatus: "disabled",
    differencePercent: 1,
    thresholdPercent: 5,
    differencePixels: 1,
    totalPixels: 100,
    outOfBounds: false,
    failureReason: null,
    decision: "ok",
    ...changes,
  };
}

export function inspectionResult(changes: Partial<ReferenceInspectionResult> = {}): ReferenceInspectionResult {
  return {
    evidenceContextId: "",
    referenceId: "reference-1",
    frameSize: size,
    decision: "ok",
    differencePercent: 1,
    differencePixels: 1,
    inspectedPixels: 100,
    roiCount: 1,
    ngCount: 0,
    failedCount: 0,
    comparison: defaultReferenceComparison,
    alignmentStatus: "success",
    alignmentOffsetX: 0,
    alignmentOffsetY: 0,
    alignmentScore: null,
    roiResults: [roiResult()],
    message: "Inspection complete.",
    ...changes,
  };
}

export function receipt(changes: Partial<ReportArtifactReceipt> = {}): ReportArtifactReceipt {
  return {
    schemaVersion: 1,
    reportId: "report-1",
    createdAtMs: 1,
    outputFolder: "/home/op/Pictures/KESTRUM Studio/Inspections/report-1",
    resultJsonPath: "result.json",
    currentRawImagePath: null,
    referenceRawImagePath: null,
    referenceAnnotatedImagePath: null,
    annotatedImagePath: null,
    csvPath: "result.csv",
    pdfPath: null,
    ...changes,
  };
}

// A calibration over the given pixel distance along x from (100, 100).
export function calibration(millimetersPerPixel = 0.1, pixelDistance = 200): CalibrationInfo {
  return {
    point1: { x: 100, y: 100 },
    point2: { x: 100 + pixelDistance, y: 100 },
    millimetersPerPixel,
    realDistanceMillimeters: millimetersPerPixel * pixelDistance,
    pixelDistance,
    frameSize: size,
    createdAtMs: 1,
  };
}

export function lineResult(measurementId: string, label: string, lengthMillimeters: number, pixelDistance: number): ManualMeasurementResult {
  return {
    measurementId,
    label,
    geometry: { type: "line", point1: { x: 0, y: 0 }, point2: { x: pixelDistance, y: 0 } },
    metrics: { type: "line", lengthMillimeters, pixelDistance },
    evidenceId: "e".repeat(32),
    frameSource: "Synthetic camera",
    frameSequence: 1,
    capturedAtMs: 1,
    frameHash: "",
  };
}

export function repeatabilitySummary(changes: Partial<AutoMeasurementRepeatabilitySummary> = {}): AutoMeasurementRepeatabilitySummary {
  return {
    toolId: "auto-tool-1",
    toolName: "Auto Measure 1",
    toolType: "width",
    source: "current-frame",
    runsRequested: 3,
    runsCompleted: 3,
    runs: 3,
    validRuns: 3,
    average: 200,
    mean: 200,
    minimum: 199.9,
    maximum: 200.1,
    range: 0.2,
    standardDeviation: 0.08,
    stdDev: 0.08,
    unit: "px",
    quality: "good",
    message: "Repeatability is stable under the current setup.",
    values: [200, 199.9, 200.1],
    widthRange: null,
    heightRange: null,
    widthStandardDeviation: null,
    heightStandardDeviation: null,
    widthValues: null,
    heightValues: null,
    timestampMs: 1,
    ...changes,
  };
}

export function toolResult(toolId: string, status: string, value?: number): AutoMeasurementToolResult {
  return {
    toolId,
    toolName: toolId.replace("auto-tool-", "Auto Measure "),
    toolType: "width",
    evaluationMode: "measure-only",
    status,
    quality: { level: "good", score: 0.9, message: "Strong deterministic edges.", pointCount: 40, supportRatio: 1, residualPixels: null, coverage: null },
    message: "Measured.",
    values:
      value === undefined
        ? []
        : [
            {
              label: "Width",
              pixels: value,
              millimeters: null,
              value,
              unit: "px",
              tolerance: { configured: false, status: "not-evaluated", mode: null, lowerLimit: null, upperLimit: null, unit: "px", message: "" },
            },
          ],
    geometry: { type: "none" },
    diagnostics: {
      roiQuality: { status: "good", message: "", reason: "", brightnessMean: null, brightnessMinimum: null, brightnessMaximum: null, brightnessRange: null, contrastScore: null, edgeQuality: null, edgePointCount: 0 },
      imageQuality: { status: "good", message: "", brightnessStatus: "good", contrastStatus: "good", edgeStrengthStatus: "good", sharpnessStatus: "good", brightnessMean: null, nearWhiteRatio: null, contrastStandardDeviation: null, edgeStrength: null, sharpness: null },
      roiGuidance: { status: "good", message: "", sizeStatus: "good", boundaryStatus: "good", coverageStatus: "good", shapeStatus: "good", roiWidth: null, roiHeight: null, boundaryClearancePixels: null, targetClearancePixels: null },
      confidence: { level: "good", message: "", reason: "", calibrationQuality: "unknown", roiQuality: "good", featureQuality: "good", resultStatus: status },
      trustworthiness: { status: "good", message: "", mainIssue: "Measurement confidence is high.", nextAction: "Review measurement stability.", evaluatedIndicatorCount: 4 },
      repeatability: null,
    },
  };
}

export function batchResult(runId: string, results: AutoMeasurementToolResult[]): AutoMeasurementBatchResult {
  const count = (s: string[]) => results.filter((r) => s.includes(r.status)).length;
  return {
    runId,
    createdAtMs: 1,
    frameSize: size,
    toolCount: results.length,
    measuredCount: count(["measured", "ok", "ng"]),
    okCount: count(["ok"]),
    ngCount: count(["ng"]),
    warningCount: count(["warning"]),
    errorCount: count(["error", "not-supported"]),
    results,
  };
}

export function cameraControl(changes: Partial<CameraControlDescriptor> = {}): CameraControlDescriptor {
  return {
    id: "software:brightness",
    name: "Software Brightness",
    scope: "software",
    valueKind: "float",
    value: 0,
    minimum: -100,
    maximum: 100,
    step: 1,
    bounded: true,
    readOnly: false,
    readOnlyReason: null,
    automatic: false,
    allowedValues: [],
    ...changes,
  };
}
