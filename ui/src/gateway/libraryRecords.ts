// The recipe, project, workflow and batch records as the core writes them. Every member the core
// writes is typed, because a document is sent back whole and a save must not lose one.
import type {
  AlignmentSettings,
  AutoMeasurementBatchResult,
  AutoMeasurementTool,
  BrightnessInspectionSettings,
  CalibrationInfo,
  ManualMeasurementDefinition,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  ReferenceInspectionResult,
  ReportArtifactReceipt,
  Size,
} from "./records";


// Which files a run writes; stored in the recipe and sent with every run.
export interface ReportDefinition {
  enabled: boolean;
  includePdf: boolean;
  includeCsv: boolean;
  includeAnnotatedImage: boolean;
}
export type RecipeMode = "draft" | "inspection" | "measurement" | "mixed" | string;
export type WorkflowStepType = "capture" | "inspect" | "measure" | "report";
export interface RecipeDraft {
  name: string;
  mode: RecipeMode;
  description: string;
  notes: string;
  workflowSteps: WorkflowStepType[];
  capture: { enabled: boolean; requestedResolution: string; frameSize: Size };
  inspection: {
    enabled: boolean;
    rois: NamedRoi[];
    reference?: ReferenceAsset | null;
    comparison: ReferenceComparisonSettings;
    brightnessRule?: BrightnessInspectionSettings | null;
    alignment: AlignmentSettings;
  };
  manualMeasurement: { enabled: boolean; measurements: ManualMeasurementDefinition[]; calibration?: CalibrationInfo | null };
  autoMeasurement: { tools: AutoMeasurementTool[]; selectedToolId?: string | null };
  report: ReportDefinition;
}
export interface RecipeDocument {
  schemaVersion: number;
  recipeId: string;
  revision: number;
  createdAtMs: number;
  updatedAtMs: number;
  softwareVersion: string;
  draft: RecipeDraft;
}
export interface RecipeSaveRequest {
  recipeId: string | null;
  expectedRevision: number | null;
  draft: RecipeDraft;
}
export interface RecipeSummary {
  recipeId: string;
  name: string;
  mode: RecipeMode;
  automationRole: string;
  revision: number;
  updatedAtMs: number;
  frameSize: Size;
  inspectionRoiCount: number;
  hasReference: boolean;
  manualMeasurementCount: number;
  autoMeasurementToolCount: number;
  unreadable: boolean;
}
export interface RecipeValidationIssue {
  severity: string;
  category: string;
  code: string;
  message: string;
  nextAction?: string | null;
}
export interface RecipeValidationResult {
  severity: string;
  issues: RecipeValidationIssue[];
  summaryLines: string[];
}
export interface RecipeExecutionPreviewStep {
  stepIndex: number;
  stepType: string;
  title: string;
  statusText: string;
  detailLines: string[];
}
export interface RecipeExecutionPreview {
  severity: string;
  steps: RecipeExecutionPreviewStep[];
  summaryLines: string[];
}

export type ProjectMode = "inspection" | "measurement" | "mixed" | "basic" | string;
export interface ProjectDraft {
  name: string;
  notes: string;
  mode: ProjectMode;
  requestedResolution?: string;
  frameSize: Size;
  rois: NamedRoi[];
  reference?: ReferenceAsset | null;
  referenceComparison: ReferenceComparisonSettings;
  brightnessRule?: BrightnessInspectionSettings | null;
  alignment: AlignmentSettings;
  calibration?: CalibrationInfo | null;
  manualMeasurements: ManualMeasurementDefinition[];
  hasAutoMeasurement: boolean;
}
export interface ProjectDocument {
  schemaVersion: number;
  projectId: string;
  revision: number;
  createdAtMs: number;
  updatedAtMs: number;
  draft: ProjectDraft;
}
export interface ProjectSaveRequest {
  projectId: string | null;
  expectedRevision: number | null;
  draft: ProjectDraft;
}
export interface ProjectSummary {
  projectId: string;
  name: string;
  mode: ProjectMode;
  revision: number;
  updatedAtMs: number;
  frameSize: Size;
  roiCount: number;
  hasReference: boolean;
  hasCalibration: boolean;
  manualMeasurementCount: number;
  unreadable: boolean;
}

export interface WorkflowStepRunResult {
  stepIndex: number;
  stepName: string;
  status: string;
  message?: string | null;
  durationMs: number;
}
export interface WorkflowRunResult {
  operationId: string;
  runId: string;
  recipeId: string;
  recipeRevision: number;
  recipeName: string;
  recipeMode: string;
  frameSource: string;
  overallStatus: string;
  startedAtMs: number;
  finishedAtMs: number | null;
  outputFolder: string;
  errorMessage?: string | null;
  stepResults: WorkflowStepRunResult[];
  inspectionResult?: ReferenceInspectionResult | null;
  autoMeasurementResult?: AutoMeasurementBatchResult | null;
  reportArtifacts?: ReportArtifactReceipt | null;
}
export interface WorkflowRunRequest {
  operationId: string;
  recipe: RecipeDocument;
  recoverOnly: boolean;
}
export interface WorkflowOperationRequest {
  operationId: string;
  recipe: RecipeDocument;
}
export interface WorkflowRunHistoryItem {
  runId: string;
  recipeName: string;
  recipeRevision: number;
  workflowStatus: string;
  startedAtMs: number;
  roiCount: number;
  ngCount: number;
}
export interface WorkflowReconciliationReceipt {
  operationId: string;
  reconciledAtMs: number;
}
export interface WorkflowOverviewNode {
  nodeId: string;
  title: string;
  status: string;
  description: string;
  message: string;
  parameters: string[];
  children: WorkflowOverviewNode[];
}
export interface WorkflowOverview {
  readiness: { status: string; summary: string; nextAction: string };
  validation: RecipeValidationResult;
  preview?: RecipeExecutionPreview | null;
  tree: { roots: WorkflowOverviewNode[] };
}
export interface BatchRunItem {
  runId: string;
  startedAtMs: number;
  workflowStatus: string;
  inspectionResult: string;
  autoMeasurementToolCount: number;
  autoMeasurementOkCount: number;
  autoMeasurementNgCount: number;
  autoMeasurementWarningCount: number;
  autoMeasurementErrorCount: number;
  firstToolName: string;
  firstMeasurementValue: number | null;
  firstMeasurementUnit: string;
  firstMeasurementStatus: string;
  firstMeasurementQuality: string;
  message: string;
}
export interface BatchSessionInfo {
  batchId: string;
  recipeId: string;
  recipeName: string;
  status: string;
  totalCount: number;
  passCount: number;
  failCount: number;
  warningCount: number;
  errorCount: number;
  passRate: number;
  autoMeasurementSummary: { okCount: number; ngCount: number; okRate: number | null };
  exports: string[];
  runItems: BatchRunItem[];
}
export interface BatchSessionSummary {
  batchId: string;
  recipeId: string;
  recipeName: string;
  status: string;
  startedAtMs: number;
  totalCount: number;
  passCount: number;
  failCount: number;
  warningCount: number;
  errorCount: number;
  passRate: number;
}
export interface BatchWorkspaceSnapshot {
  activeBatch: BatchSessionInfo | null;
  lastBatch: BatchSessionInfo | null;
  recentBatches: BatchSessionSummary[];
}
