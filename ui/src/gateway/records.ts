// The records the page exchanges with the core, as the page reads and sends them (camelCase JSON).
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
  frameSizeChanged: boolean;
  clampedRoiIds: string[];
  removedRoiIds: string[];
  message: string;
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
export interface ReferenceRoiInspectionResult {
  roiId: string;
  roiName: string;
  decision: string;
  differencePercent: number;
  alignedX: number;
  alignedY: number;
  outOfBounds: boolean;
  localRefinementStatus: string;
  localOffsetX: number;
  localOffsetY: number;
  failureReason: string | null;
}
export interface ReferenceInspectionResult {
  decision: "ok" | "ng" | "failed" | string;
  differencePercent: number;
  roiCount: number;
  ngCount: number;
  failedCount: number;
  alignmentStatus: string;
  alignmentOffsetX: number;
  alignmentOffsetY: number;
  roiResults: ReferenceRoiInspectionResult[];
  message: string;
  [field: string]: unknown;
}
export interface CalibrationInfo {
  point1: ImagePoint;
  point2: ImagePoint;
  millimetersPerPixel: number;
  realDistanceMillimeters: number;
  pixelDistance: number;
  frameSize: Size;
  createdAtMs: number;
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
export interface ManualMeasurementResult {
  measurementId: string;
  label: string;
  metrics: { type: string; [field: string]: unknown };
}
export interface LineSegment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}
export type AutoMeasurementGeometry =
  | {
      type: "edge-pair";
      firstEdge: LineSegment | null;
      secondEdge: LineSegment | null;
      edgePointsA: ImagePoint[];
      edgePointsB: ImagePoint[];
    }
  | { type: "circle"; centerX: number; centerY: number; radiusPixels: number }
  | { type: "rectangle"; left: number; top: number; right: number; bottom: number }
  | { type: string };
export interface AutoMeasurementSearchRoi {
  id: string;
  name: string;
  rect: Roi;
  direction: string;
  polarity: string;
  enabled: boolean;
  searchAreaMode: string;
  linkedToolId: string;
}
export interface AutoMeasurementTool {
  id: string;
  name: string;
  toolType: string;
  enabled: boolean;
  searchRoi: AutoMeasurementSearchRoi | null;
  [field: string]: unknown;
}
export interface AutoMeasurementToolResult {
  toolId: string;
  toolName: string;
  status: string;
  geometry: AutoMeasurementGeometry;
  [field: string]: unknown;
}
export interface AutoMeasurementEdgePreview {
  toolId: string;
  usesPairPreview: boolean;
  edgePointsA: ImagePoint[];
  edgePointsB: ImagePoint[];
  edgePoints: ImagePoint[];
  firstEdge: LineSegment | null;
  secondEdge: LineSegment | null;
  candidateLine: LineSegment | null;
  [field: string]: unknown;
}
