// The records the page exchanges with the core, as the page reads and sends them (camelCase JSON).
// Each record lists every member the core writes, also those the page only passes back unchanged
// (a result sent back for export must keep them, or the core refuses it as incomplete).
export interface Size {
  width: number;
  height: number;
}
export interface Roi {
  x: number;
  y: number;
  width: number;
  height: number;
}
export interface ImagePoint {
  x: number;
  y: number;
}
export interface NamedRoi {
  id: string;
  name: string;
  rect: Roi;
  isAlignmentRoi: boolean;
}
export interface CommandErrorRecord {
  code: string;
  message: string;
  recoverable: boolean;
}
export interface SystemStatus {
  appVersion: string;
  frameSource: "synthetic" | "native-camera" | string;
  frameWidth: number;
  frameHeight: number;
  targetFps: number;
}
export interface PreviewRunningState {
  running: boolean;
}
export type CameraLifecycle = "idle" | "starting" | "running" | "stopping" | "error";
export interface CameraStatus {
  lifecycle: CameraLifecycle | string;
  activeCamera: { id: string; name: string; backend: string } | null;
  requestedSize: Size | null;
  negotiatedSize: Size | null;
  requestedFps: number | null;
  negotiatedFps: number | null;
  sourceFormat: string | null;
  measuredFps: number | null;
  lastError: string | null;
}
export interface CameraDescriptor {
  id: string;
  name: string;
}
export interface CameraFormat {
  width: number;
  height: number;
  fps: number;
  sourceFormat: string;
}
export interface CameraRequest extends CameraFormat {
  cameraId: string;
}
export interface CameraControlDescriptor {
  id: string;
  name: string;
  scope: "hardware" | "software" | string;
  valueKind: "integer" | "float" | "boolean" | "enumeration" | string;
  value: number;
  minimum: number | null;
  maximum: number | null;
  step: number | null;
  bounded: boolean;
  readOnly: boolean;
  readOnlyReason: string | null;
  automatic: boolean;
  allowedValues: number[];
}
export interface CameraControlUpdate {
  id: string;
  value: number;
}
export interface SnapshotReceipt {
  filename: string;
  path: string;
}

// Inspection settings and results.
export interface BrightnessInspectionSettings {
  minimumBrightness: number;
  maximumBrightness: number;
  maximumAffectedPercent: number;
}
export interface ReferenceComparisonSettings {
  differenceThresholdPercent: number;
  pixelThreshold: number;
  noiseReductionEnabled: boolean;
}
export interface AlignmentSettings {
  enabled: boolean;
  alignmentRoiId: string | null;
  maximumSearchRangePixels: number;
  minimumScore: number;
  localRefinementEnabled: boolean;
  localSearchRangePixels: number;
  minimumLocalMatchScore: number;
}
export interface RoiFrameSizeUpdateRequest {
  rois: NamedRoi[];
  previousFrameSize: Size | null;
  newFrameSize: Size;
}
export interface RoiFrameSizeUpdateResult {
  rois: NamedRoi[];
  previousFrameSize: Size | null;
  newFrameSize: Size;
  frameSizeChanged: boolean;
  clearedRoiCount: number;
  removedRoiIds: string[];
  clampedRoiIds: string[];
  message: string;
}
export interface RoiEvaluationResult {
  mode: "synthetic-difference" | "brightness-range" | string;
  status: string;
  differencePercent: number;
  thresholdPercent: number;
  affectedPixels: number;
  inspectedPixels: number;
  averageBrightness: number | null;
  message: string;
  roi: Roi;
}
export interface ReferenceAsset {
  id: string;
  createdAtMs: number;
  cameraName: string;
  requestedResolution: string;
  frameSize: Size;
  rawImageRelativePath: string;
  rawImageSha256: string;
  annotatedImageRelativePath: string | null;
  metadataRelativePath: string | null;
  rois: NamedRoi[];
}
export interface ReferenceCaptureRequest {
  cameraName: string;
  requestedResolution: string;
  rois: NamedRoi[];
}
export interface ReferenceInspectionRequest {
  reference: ReferenceAsset;
  rois: NamedRoi[];
  comparison: ReferenceComparisonSettings;
  alignment: AlignmentSettings;
}
export type InspectionDecision = "ok" | "ng" | "failed";
export interface ReferenceRoiInspectionResult {
  roiId: string;
  roiName: string;
  roi: Roi;
  alignedX: number;
  alignedY: number;
  localOffsetX: number;
  localOffsetY: number;
  localMatchScore: number | null;
  localRefinementStatus: string;
  differencePercent: number;
  thresholdPercent: number;
  differencePixels: number;
  totalPixels: number;
  outOfBounds: boolean;
  failureReason: string | null;
  decision: InspectionDecision | string;
}
export interface ReferenceInspectionResult {
  evidenceContextId: string;
  referenceId: string;
  frameSize: Size;
  decision: InspectionDecision | string;
  differencePercent: number;
  differencePixels: number;
  inspectedPixels: number;
  roiCount: number;
  ngCount: number;
  failedCount: number;
  comparison: ReferenceComparisonSettings;
  alignmentStatus: string;
  alignmentOffsetX: number;
  alignmentOffsetY: number;
  alignmentScore: number | null;
  roiResults: ReferenceRoiInspectionResult[];
  message: string;
}

// Reports.
export interface InspectionReportExportRequest {
  projectName: string;
  frameSource: string;
  reference: ReferenceAsset;
  result: ReferenceInspectionResult;
  includePdf: boolean;
  includeCsv: boolean;
  includeAnnotatedImage: boolean;
}
export interface ManualMeasurementReportExportRequest {
  projectName: string;
  frameSource: string;
  frameSize: Size;
  calibration: CalibrationInfo | null;
  results: ManualMeasurementResult[];
  includePdf: boolean;
  includeCsv: boolean;
  includeAnnotatedImage: boolean;
}
export interface ReportArtifactReceipt {
  schemaVersion: number;
  reportId: string;
  createdAtMs: number;
  outputFolder: string;
  resultJsonPath: string;
  currentRawImagePath: string | null;
  referenceRawImagePath: string | null;
  referenceAnnotatedImagePath: string | null;
  annotatedImagePath: string | null;
  csvPath: string | null;
  pdfPath: string | null;
}
export type ReportKind = "inspection" | "measurement" | "job";

// Manual measurement and calibration.
export interface CalibrationInfo {
  point1: ImagePoint;
  point2: ImagePoint;
  millimetersPerPixel: number;
  realDistanceMillimeters: number;
  pixelDistance: number;
  frameSize: Size;
  createdAtMs: number;
}
export interface CalibrationRequest {
  evidenceId: string;
  point1: ImagePoint;
  point2: ImagePoint;
  realDistanceMillimeters: number;
  frameSize: Size;
  createdAtMs: number;
}
export type CalibrationQualityLevel = "unknown" | "good" | "check" | "poor";
export interface CalibrationQualityResult {
  quality: CalibrationQualityLevel | string;
  message: string;
  reason: string;
  pixelDistance: number | null;
  millimetersPerPixel: number | null;
  savedFrameSize: Size | null;
  currentFrameSize: Size | null;
  isFrameSizeMatched: boolean;
}
export type ManualMeasurementGeometry =
  | { type: "line"; point1: ImagePoint; point2: ImagePoint }
  | { type: "rectangle"; rect: Roi }
  | { type: "angle"; pointA: ImagePoint; vertex: ImagePoint; pointC: ImagePoint }
  | { type: "circle"; point1: ImagePoint; point2: ImagePoint; point3: ImagePoint }
  | { type: "polygon"; points: ImagePoint[] };
export interface ManualMeasurementDefinition {
  id: string;
  label: string;
  geometry: ManualMeasurementGeometry;
}
export type ManualMeasurementMetrics =
  | { type: "line"; pixelDistance: number; lengthMillimeters: number }
  | {
      type: "rectangle";
      widthPixels: number;
      heightPixels: number;
      areaPixelsSquared: number;
      widthMillimeters: number;
      heightMillimeters: number;
      areaMillimetersSquared: number;
    }
  | { type: "angle"; angleDegrees: number }
  | {
      type: "circle";
      centerX: number;
      centerY: number;
      radiusPixels: number;
      radiusMillimeters: number;
      diameterMillimeters: number;
      circumferenceMillimeters: number;
      areaMillimetersSquared: number;
    }
  | {
      type: "polygon";
      pointCount: number;
      perimeterPixels: number;
      areaPixelsSquared: number;
      perimeterMillimeters: number;
      areaMillimetersSquared: number;
    };
export interface ManualMeasurementEvaluationRequest {
  evidenceId: string;
  definition: ManualMeasurementDefinition;
  calibration: CalibrationInfo | null;
  frameSize: Size;
}
export interface ManualMeasurementResult {
  measurementId: string;
  label: string;
  geometry: ManualMeasurementGeometry;
  metrics: ManualMeasurementMetrics;
  evidenceId: string;
  frameSource: string;
  frameSequence: number;
  capturedAtMs: number;
  frameHash: string;
}

// Automatic measurement: tools as the operator sets them.
export type AutoMeasurementToolType =
  | "edge-distance"
  | "width"
  | "height"
  | "gap"
  | "circle-diameter"
  | "edge-angle"
  | "rectangle-width-height";
export type AutoMeasurementDirection = "horizontal" | "vertical" | "any";
export type AutoMeasurementEdgePolarity = "any" | "dark-to-light" | "light-to-dark";
export type AutoMeasurementSearchRoiType = "edge-distance" | "circle" | "edge-angle" | "rectangle-width-height";
export type AutoMeasurementEvaluationMode = "measure-only" | "tolerance-check";
export type AutoMeasurementToleranceMode = "target-plus-minus" | "min-max";
export interface AutoMeasurementSearchRoi {
  id: string;
  name: string;
  roiType: AutoMeasurementSearchRoiType | string;
  rect: Roi;
  direction: AutoMeasurementDirection | string;
  polarity: AutoMeasurementEdgePolarity | string;
  enabled: boolean;
  searchAreaMode: "search-roi" | "full-frame" | string;
  linkedToolId: string;
  createdAtMs: number | null;
  updatedAtMs: number | null;
}
export interface AutoMeasurementEdgeSettings {
  threshold: number;
  smoothingEnabled: boolean;
  maximumEdgePoints: number;
  edgeBandRatio: number;
  minimumEdgePointsPerBand: number;
}
export interface AutoMeasurementTolerance {
  enabled: boolean;
  mode: AutoMeasurementToleranceMode | string;
  targetValue: number | null;
  tolerancePlus: number | null;
  toleranceMinus: number | null;
  minimumValue: number | null;
  maximumValue: number | null;
  unit: string;
}
export interface AutoMeasurementTool {
  id: string;
  name: string;
  toolType: AutoMeasurementToolType | string;
  enabled: boolean;
  searchRoi: AutoMeasurementSearchRoi | null;
  edgeSettings: AutoMeasurementEdgeSettings;
  direction: AutoMeasurementDirection | string;
  polarity: AutoMeasurementEdgePolarity | string;
  evaluationMode: AutoMeasurementEvaluationMode | string;
  tolerance: AutoMeasurementTolerance | null;
  widthTolerance: AutoMeasurementTolerance | null;
  heightTolerance: AutoMeasurementTolerance | null;
}

// Automatic measurement: results.
export interface LineSegment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}
export interface AutoMeasurementEdgePoint extends ImagePoint {
  strength: number;
}
export interface AutoMeasurementCandidateLine extends LineSegment {
  angleDegrees: number;
  score: number;
}
export interface AutoMeasurementEdgePairGeometry {
  type: "edge-pair";
  direction: string;
  firstPosition: number;
  secondPosition: number;
  firstEdge?: AutoMeasurementCandidateLine | null;
  secondEdge?: AutoMeasurementCandidateLine | null;
  edgePointsA: AutoMeasurementEdgePoint[];
  edgePointsB: AutoMeasurementEdgePoint[];
}
export interface AutoMeasurementCircleGeometry {
  type: "circle";
  centerX: number;
  centerY: number;
  radiusPixels: number;
  edgePoints: AutoMeasurementEdgePoint[];
}
export interface AutoMeasurementRectangleGeometry {
  type: "rectangle";
  left: number;
  top: number;
  right: number;
  bottom: number;
}
export type AutoMeasurementGeometry =
  | AutoMeasurementEdgePairGeometry
  | AutoMeasurementCircleGeometry
  | AutoMeasurementRectangleGeometry
  | { type: "none" };
export interface AutoMeasurementToleranceResult {
  configured: boolean;
  status: string;
  mode: string | null;
  lowerLimit: number | null;
  upperLimit: number | null;
  unit: string;
  message: string;
}
export interface AutoMeasurementValue {
  label: string;
  pixels: number;
  millimeters: number | null;
  value: number;
  unit: string;
  tolerance: AutoMeasurementToleranceResult;
}
export interface AutoMeasurementEdgePairQuality {
  edgeAPresent: boolean;
  edgeBPresent: boolean;
  edgeAScore: number;
  edgeBScore: number;
  edgeAPointCount: number;
  edgeBPointCount: number;
  edgeAOutlierRatio: number;
  edgeBOutlierRatio: number;
}
export interface AutoMeasurementQuality {
  level: string;
  score: number;
  message: string;
  pointCount: number;
  supportRatio: number;
  residualPixels: number | null;
  coverage: number | null;
  edgePair?: AutoMeasurementEdgePairQuality | null;
}
export interface AutoMeasurementRoiQuality {
  status: string;
  message: string;
  reason: string;
  brightnessMean: number | null;
  brightnessMinimum: number | null;
  brightnessMaximum: number | null;
  brightnessRange: number | null;
  contrastScore: number | null;
  edgeQuality: number | null;
  edgePointCount: number;
}
export interface AutoMeasurementImageQuality {
  status: string;
  message: string;
  brightnessStatus: string;
  contrastStatus: string;
  edgeStrengthStatus: string;
  sharpnessStatus: string;
  brightnessMean: number | null;
  nearWhiteRatio: number | null;
  contrastStandardDeviation: number | null;
  edgeStrength: number | null;
  sharpness: number | null;
}
export interface AutoMeasurementRoiGuidance {
  status: string;
  message: string;
  sizeStatus: string;
  boundaryStatus: string;
  coverageStatus: string;
  shapeStatus: string;
  roiWidth: number | null;
  roiHeight: number | null;
  boundaryClearancePixels: number | null;
  targetClearancePixels: number | null;
}
export interface AutoMeasurementConfidence {
  level: string;
  message: string;
  reason: string;
  calibrationQuality: string;
  roiQuality: string;
  featureQuality: string;
  resultStatus: string;
}
export interface AutoMeasurementTrustworthiness {
  status: string;
  message: string;
  mainIssue: string;
  nextAction: string;
  evaluatedIndicatorCount: number;
}
export interface AutoMeasurementRepeatabilitySummary {
  toolId: string;
  toolName: string;
  toolType: string;
  source: string;
  runsRequested: number;
  runsCompleted: number;
  runs: number;
  validRuns: number;
  average: number | null;
  mean: number | null;
  minimum: number | null;
  maximum: number | null;
  range: number | null;
  standardDeviation: number | null;
  stdDev: number | null;
  unit: string;
  quality: string;
  message: string;
  values: number[];
  widthRange: number | null;
  heightRange: number | null;
  widthStandardDeviation: number | null;
  heightStandardDeviation: number | null;
  widthValues: number[] | null;
  heightValues: number[] | null;
  timestampMs: number;
}
export interface AutoMeasurementDiagnostics {
  roiQuality: AutoMeasurementRoiQuality;
  imageQuality: AutoMeasurementImageQuality;
  roiGuidance: AutoMeasurementRoiGuidance;
  confidence: AutoMeasurementConfidence;
  trustworthiness: AutoMeasurementTrustworthiness;
  repeatability: AutoMeasurementRepeatabilitySummary | null;
}
export type AutoMeasurementResultStatus =
  | "not-run"
  | "not-supported"
  | "measured"
  | "ok"
  | "ng"
  | "warning"
  | "error"
  | "not-evaluated";
export interface AutoMeasurementToolResult {
  toolId: string;
  toolName: string;
  toolType: AutoMeasurementToolType | string;
  evaluationMode: AutoMeasurementEvaluationMode | string;
  status: AutoMeasurementResultStatus | string;
  quality: AutoMeasurementQuality;
  message: string;
  values: AutoMeasurementValue[];
  geometry: AutoMeasurementGeometry;
  diagnostics: AutoMeasurementDiagnostics;
}
export interface AutoMeasurementBatchResult {
  runId: string;
  createdAtMs: number;
  frameSize: Size;
  toolCount: number;
  measuredCount: number;
  okCount: number;
  ngCount: number;
  warningCount: number;
  errorCount: number;
  results: AutoMeasurementToolResult[];
}
export interface AutoMeasurementRunRequest {
  runId: string;
  createdAtMs: number;
  tools: AutoMeasurementTool[];
  calibration: CalibrationInfo | null;
}
export interface AutoMeasurementRepeatabilityRequest {
  runId: string;
  createdAtMs: number;
  tool: AutoMeasurementTool;
  calibration: CalibrationInfo | null;
  runsRequested: number;
}
export interface AutoMeasurementEdgePreviewRequest {
  tool: AutoMeasurementTool;
}
export interface AutoMeasurementRepeatabilityResult {
  runId: string;
  createdAtMs: number;
  frameSize: Size;
  summary: AutoMeasurementRepeatabilitySummary;
  latestResult: AutoMeasurementToolResult;
}
export interface AutoMeasurementEdgePreview {
  toolId: string;
  searchRoiId: string;
  roiName: string;
  toolType: string;
  direction: string;
  polarity: string;
  threshold: number;
  edgePointCount: number;
  edgePoints: AutoMeasurementEdgePoint[];
  candidateLine: AutoMeasurementCandidateLine | null;
  usesPairPreview: boolean;
  firstEdge: AutoMeasurementCandidateLine | null;
  secondEdge: AutoMeasurementCandidateLine | null;
  edgePointCountA: number;
  edgePointCountB: number;
  edgePointsA: AutoMeasurementEdgePoint[];
  edgePointsB: AutoMeasurementEdgePoint[];
  edgeQuality: string;
  status: string;
  message: string;
}
export interface AutoMeasurementExportRequest {
  recipeName: string;
  frameSource: string;
  result: AutoMeasurementBatchResult;
}
export type AutoMeasurementExportFormat = "json" | "csv";
export interface AutoMeasurementExportReceipt {
  format: AutoMeasurementExportFormat | string;
  path: string;
  filename: string;
  runId: string;
  createdAtMs: number;
}
