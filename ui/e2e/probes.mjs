// Each command the journeys call, with well-formed arguments: a build that does not serve one
// answers with the shell's own failure text instead of a result or a command error record.
const size = { width: 1280, height: 720 };
const point = { x: 10, y: 10 };
const roi = { x: 0, y: 0, width: 10, height: 10 };
const calibration = {
  point1: point,
  point2: { x: 110, y: 10 },
  millimetersPerPixel: 0.1,
  realDistanceMillimeters: 10,
  pixelDistance: 100,
  frameSize: size,
  createdAtMs: 0,
};
const comparison = { differenceThresholdPercent: 5, pixelThreshold: 30, noiseReductionEnabled: true };
const alignment = {
  enabled: false,
  alignmentRoiId: null,
  maximumSearchRangePixels: 150,
  minimumScore: 0.7,
  localRefinementEnabled: true,
  localSearchRangePixels: 10,
  minimumLocalMatchScore: 0.65,
};
const reference = {
  id: "reference-probe",
  createdAtMs: 0,
  cameraName: "",
  requestedResolution: "1280 x 720",
  frameSize: size,
  rawImageRelativePath: "reference_raw.jpg",
  rawImageSha256: "",
  annotatedImageRelativePath: null,
  metadataRelativePath: null,
  rois: [],
};
const inspectionResult = {
  evidenceContextId: "",
  referenceId: "reference-probe",
  frameSize: size,
  decision: "ok",
  differencePercent: 0,
  differencePixels: 0,
  inspectedPixels: 0,
  roiCount: 0,
  ngCount: 0,
  failedCount: 0,
  comparison,
  alignmentStatus: "success",
  alignmentOffsetX: 0,
  alignmentOffsetY: 0,
  alignmentScore: null,
  roiResults: [],
  message: "",
};
const tool = {
  id: "auto-tool-1",
  name: "Auto Measure 1",
  toolType: "width",
  enabled: true,
  searchRoi: null,
  edgeSettings: { threshold: 30, smoothingEnabled: true, maximumEdgePoints: 200, edgeBandRatio: 0.25, minimumEdgePointsPerBand: 8 },
  direction: "horizontal",
  polarity: "any",
  evaluationMode: "measure-only",
  tolerance: null,
  widthTolerance: null,
  heightTolerance: null,
};
const autoResult = {
  runId: "probe",
  createdAtMs: 0,
  frameSize: size,
  toolCount: 0,
  measuredCount: 0,
  okCount: 0,
  ngCount: 0,
  warningCount: 0,
  errorCount: 0,
  results: [],
};
const evidenceId = "0".repeat(32);

// A workspace recipe as the page sends it; the probes run in a HOME of their own.
const recipe = {
  schemaVersion: 1,
  recipeId: "workspace-draft",
  revision: 0,
  createdAtMs: 0,
  updatedAtMs: 0,
  softwareVersion: "probe",
  draft: {
    name: "probe",
    mode: "draft",
    description: "",
    notes: "",
    workflowSteps: ["capture"],
    capture: { enabled: true, requestedResolution: "1280 x 720", frameSize: size },
    inspection: { enabled: false, rois: [], reference: null, comparison, brightnessRule: null, alignment },
    manualMeasurement: { enabled: false, measurements: [], calibration: null },
    autoMeasurement: { tools: [], selectedToolId: null },
    report: { enabled: false, includePdf: false, includeCsv: false, includeAnnotatedImage: false },
  },
};
const project = {
  name: "",
  notes: "",
  mode: "basic",
  requestedResolution: "1280 x 720",
  frameSize: size,
  rois: [],
  reference: null,
  referenceComparison: comparison,
  brightnessRule: null,
  alignment,
  calibration: null,
  manualMeasurements: [],
  hasAutoMeasurement: false,
};
const operationId = "00000000-0000-4000-8000-000000000000";

export const commandProbes = {
  get_system_status: {},
  get_camera_status: {},
  get_preview_frame: {},
  set_preview_running: { running: true },
  initialize_camera_access: {},
  list_cameras: {},
  list_camera_formats: { cameraId: "probe" },
  start_camera: { request: { cameraId: "probe", width: 640, height: 480, fps: 30, sourceFormat: "MJPEG" } },
  list_camera_controls: {},
  set_camera_control: { update: { id: "software:probe", value: 0 } },
  use_synthetic_source: {},
  update_rois_for_frame_size: { request: { rois: [], previousFrameSize: null, newFrameSize: size } },
  save_snapshot: {},
  evaluate_roi: { roi, settings: { minimumBrightness: 40, maximumBrightness: 220, maximumAffectedPercent: 5 } },
  capture_reference: { request: { cameraName: "", requestedResolution: "1280 x 720", rois: [] } },
  inspect_reference: { request: { reference, rois: [], comparison, alignment } },
  export_inspection_report: {
    request: { projectName: "probe", frameSource: "probe", reference, result: inspectionResult, includePdf: false, includeCsv: false, includeAnnotatedImage: false },
  },
  open_report_output: { reportKind: "inspection", reportId: "probe" },
  calibrate_measurement: { request: { evidenceId, point1: point, point2: { x: 110, y: 10 }, realDistanceMillimeters: 10, frameSize: size, createdAtMs: 0 } },
  evaluate_manual_measurement: {
    request: { evidenceId, definition: { id: "measurement-1", label: "Line 1", geometry: { type: "line", point1: point, point2: { x: 20, y: 10 } } }, calibration: null, frameSize: size },
  },
  get_calibration_quality: { calibration, currentFrameSize: size },
  export_manual_measurement_report: {
    request: { projectName: "probe", frameSource: "probe", frameSize: size, calibration: null, results: [], includePdf: false, includeCsv: false, includeAnnotatedImage: false },
  },
  run_auto_measurement: { request: { runId: "probe", createdAtMs: 0, tools: [], calibration: null } },
  preview_auto_measurement_edge: { request: { tool } },
  run_auto_measurement_repeatability: { request: { runId: "probe", createdAtMs: 0, tool, calibration: null, runsRequested: 3 } },
  export_auto_measurement: { request: { recipeName: "probe", frameSource: "probe", result: autoResult }, format: "json" },
  open_auto_measurement_output: { runId: "probe" },
  // A blank name is refused by a served command with its own error, so nothing is saved.
  list_recipes: {},
  load_recipe: { recipeId: "probe-missing" },
  save_recipe: { request: { recipeId: null, expectedRevision: null, draft: { ...recipe.draft, name: "" } } },
  open_recipe_folder: { recipeId: "probe-missing" },
  validate_recipe_setup: { recipe },
  preview_recipe_execution: { recipe },
  recipe_file_picker_root: {},
  import_recipe_file: { recipePath: "/nonexistent/recipe.json" },
  list_projects: {},
  load_project: { projectId: "probe-missing" },
  save_project: { request: { projectId: null, expectedRevision: null, draft: project } },
  project_file_picker_root: {},
  import_project_file: { projectPath: "/nonexistent/project.json" },
  get_workflow_overview: { recipe, latestResultIsStale: false },
  list_workflow_run_history: {},
  get_batch_workspace: {},
  // Unsaved recipes are refused before anything runs.
  run_workflow: { request: { operationId, recipe, recoverOnly: true } },
  acknowledge_workflow_operation: { request: { operationId, recipe } },
  reconcile_workflow_operation: { request: { operationId, recipe } },
  open_workflow_run_output: { runId: "probe-missing" },
  // Without an active batch there is nothing to end; missing batches open nothing.
  end_batch: {},
  open_batch_output: { batchId: "probe-missing" },
  open_batch_run_output: { batchId: "probe-missing", runId: "probe-missing" },
};
