// The page's only way to the core: one method per command, positional parameters sent as the
// command's named camelCase arguments. It retries nothing, and adds nothing to failures but one
// rule: whether the program behind the page answers. A call it cannot reach fails with the
// not-answering record, and so does a refusal while the program is known not to answer (a
// restarted program refuses the page's old token); any answer of the core's own, a result or a
// command error, shows that it answers again.
import { coreNotAnswering, invokeCommand as defaultInvoke, isCoreNotAnswering, type InvokeCommand } from "./invokeCommand";
import { parsePreviewFramePacket, type PreviewFramePacket } from "./previewPacket";
import type {
  AutoMeasurementBatchResult,
  AutoMeasurementEdgePreview,
  AutoMeasurementEdgePreviewRequest,
  AutoMeasurementExportFormat,
  AutoMeasurementExportReceipt,
  AutoMeasurementExportRequest,
  AutoMeasurementRepeatabilityRequest,
  AutoMeasurementRepeatabilityResult,
  AutoMeasurementRunRequest,
  BrightnessInspectionSettings,
  CalibrationInfo,
  CalibrationQualityResult,
  CalibrationRequest,
  CameraControlDescriptor,
  CameraControlUpdate,
  CameraDescriptor,
  CameraFormat,
  CameraRequest,
  CameraStatus,
  InspectionReportExportRequest,
  ManualMeasurementEvaluationRequest,
  ManualMeasurementReportExportRequest,
  ManualMeasurementResult,
  PreviewRunningState,
  ReferenceAsset,
  ReferenceCaptureRequest,
  ReferenceInspectionRequest,
  ReferenceInspectionResult,
  ReportArtifactReceipt,
  ReportKind,
  Roi,
  RoiEvaluationResult,
  RoiFrameSizeUpdateRequest,
  RoiFrameSizeUpdateResult,
  Size,
  SnapshotReceipt,
  SystemStatus,
} from "./records";

export interface FileDialogOptions {
  title?: string;
  multiple: boolean;
  directory: boolean;
  defaultPath: string;
  filters: { name: string; extensions: string[] }[];
}

export interface CoreAnswering {
  answering: () => boolean;
  // Told of every change; answers the way to stop being told.
  watch: (listener: (answering: boolean) => void) => () => void;
}

const isCommandError = (error: unknown) => typeof error === "object" && error !== null && typeof (error as { code?: unknown }).code === "string";

// The native chooser's title and filter name are texts of the page, shown in its language:
// `dialogText` gives each in it (the English text itself where none is given).
export function createCommandGateway(
  rawInvoke: InvokeCommand = defaultInvoke,
  dialogText: (english: string) => string = (english) => english,
) {
  let answering = true;
  const listeners = new Set<(answering: boolean) => void>();
  const heard = (now: boolean) => {
    if (now === answering) return;
    answering = now;
    for (const listener of [...listeners]) listener(now);
  };
  const invoke: InvokeCommand = async (command, args) => {
    try {
      const answer = await rawInvoke(command, args);
      heard(true);
      return answer;
    } catch (error) {
      if (isCoreNotAnswering(error)) heard(false);
      else if (isCommandError(error)) heard(true);
      else if (!answering) throw coreNotAnswering();
      throw error;
    }
  };
  const core: CoreAnswering = {
    answering: () => answering,
    watch: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const call = <T>(command: string, args: Record<string, unknown> = {}) => invoke(command, args) as Promise<T>;

  async function openFileDialog(options: FileDialogOptions): Promise<string | null> {
    const chosen = await invoke("plugin:dialog|open", { options: Object.freeze({ ...options }) });
    return typeof chosen === "string" ? chosen : null;
  }

  // The load that asks for the import gives the focus back to the control that began it.
  async function pickAndImport(rootCommand: string, title: string, filterName: string, importCommand: string, argName: string) {
    const root = await call<string>(rootCommand);
    const path = await openFileDialog({
      title: dialogText(title),
      multiple: false,
      directory: false,
      defaultPath: root,
      filters: [{ name: dialogText(filterName), extensions: ["json"] }],
    });
    if (path === null) return null;
    return await call<unknown>(importCommand, { [argName]: path });
  }

  return {
    core,
    openFileDialog,
    getSystemStatus: () => call<SystemStatus>("get_system_status"),
    setPreviewRunning: (running: boolean) => call<PreviewRunningState>("set_preview_running", { running }),
    getPreviewFrame: async (): Promise<PreviewFramePacket> => {
      const bytes = await invoke("get_preview_frame", {});
      if (!(bytes instanceof ArrayBuffer)) throw new Error("The preview frame packet has an unsupported format.");
      return parsePreviewFramePacket(bytes);
    },
    getCameraStatus: () => call<CameraStatus>("get_camera_status"),
    initializeCameraAccess: () => call<boolean>("initialize_camera_access"),
    listCameras: () => call<CameraDescriptor[]>("list_cameras"),
    listCameraFormats: (cameraId: string) => call<CameraFormat[]>("list_camera_formats", { cameraId }),
    startCamera: (request: CameraRequest) => call<CameraStatus>("start_camera", { request }),
    stopCamera: () => call<CameraStatus>("stop_camera"),
    listCameraControls: () => call<CameraControlDescriptor[]>("list_camera_controls"),
    setCameraControl: (update: CameraControlUpdate) => call<CameraControlDescriptor>("set_camera_control", { update }),
    saveSnapshot: () => call<SnapshotReceipt>("save_snapshot"),
    useSyntheticSource: () => call<CameraStatus>("use_synthetic_source"),
    evaluateRoi: (roi: Roi, settings: BrightnessInspectionSettings) =>
      call<RoiEvaluationResult>("evaluate_roi", { roi, settings }),
    updateRoisForFrameSize: (request: RoiFrameSizeUpdateRequest) =>
      call<RoiFrameSizeUpdateResult>("update_rois_for_frame_size", { request }),
    calibrateMeasurement: (request: CalibrationRequest) => call<CalibrationInfo>("calibrate_measurement", { request }),
    evaluateManualMeasurement: (request: ManualMeasurementEvaluationRequest) =>
      call<ManualMeasurementResult>("evaluate_manual_measurement", { request }),
    getCalibrationQuality: (calibration: CalibrationInfo | null, currentFrameSize: Size) =>
      call<CalibrationQualityResult>("get_calibration_quality", { calibration, currentFrameSize }),
    captureReference: (request: ReferenceCaptureRequest) => call<ReferenceAsset>("capture_reference", { request }),
    inspectReference: (request: ReferenceInspectionRequest) =>
      call<ReferenceInspectionResult>("inspect_reference", { request }),
    exportInspectionReport: (request: InspectionReportExportRequest) =>
      call<ReportArtifactReceipt>("export_inspection_report", { request }),
    exportManualMeasurementReport: (request: ManualMeasurementReportExportRequest) =>
      call<ReportArtifactReceipt>("export_manual_measurement_report", { request }),
    openReportOutput: (reportKind: ReportKind, reportId: string) =>
      call<unknown>("open_report_output", { reportKind, reportId }),
    openUserManual: () => call<unknown>("open_user_manual"),
    runAutoMeasurement: (request: AutoMeasurementRunRequest) =>
      call<AutoMeasurementBatchResult>("run_auto_measurement", { request }),
    previewAutoMeasurementEdge: (request: AutoMeasurementEdgePreviewRequest) =>
      call<AutoMeasurementEdgePreview>("preview_auto_measurement_edge", { request }),
    runAutoMeasurementRepeatability: (request: AutoMeasurementRepeatabilityRequest) =>
      call<AutoMeasurementRepeatabilityResult>("run_auto_measurement_repeatability", { request }),
    exportAutoMeasurement: (request: AutoMeasurementExportRequest, format: AutoMeasurementExportFormat) =>
      call<AutoMeasurementExportReceipt>("export_auto_measurement", { request, format }),
    openAutoMeasurementOutput: (runId: string) => call<unknown>("open_auto_measurement_output", { runId }),
    listProjects: () => call<unknown[]>("list_projects"),
    loadProject: (projectId: string) => call<unknown>("load_project", { projectId }),
    importProjectFile: () =>
      pickAndImport("project_file_picker_root", "Load project file", "KESTRUM Project", "import_project_file", "projectPath"),
    saveProject: (request: unknown) => call<unknown>("save_project", { request }),
    listRecipes: () => call<unknown[]>("list_recipes"),
    loadRecipe: (recipeId: string) => call<unknown>("load_recipe", { recipeId }),
    importRecipeFile: () =>
      pickAndImport("recipe_file_picker_root", "Load recipe file", "KESTRUM Recipe", "import_recipe_file", "recipePath"),
    openRecipeFolder: (recipeId: string) => call<unknown>("open_recipe_folder", { recipeId }),
    saveRecipe: (request: unknown) => call<unknown>("save_recipe", { request }),
    validateRecipeSetup: (recipe: unknown) => call<unknown>("validate_recipe_setup", { recipe }),
    previewRecipeExecution: (recipe: unknown) => call<unknown>("preview_recipe_execution", { recipe }),
    getWorkflowOverview: (recipe: unknown, latestResultIsStale: boolean) =>
      call<unknown>("get_workflow_overview", { recipe, latestResultIsStale }),
    runWorkflow: (request: unknown) => call<unknown>("run_workflow", { request }),
    acknowledgeWorkflowOperation: (request: unknown) => call<unknown>("acknowledge_workflow_operation", { request }),
    reconcileWorkflowOperation: (request: unknown) => call<unknown>("reconcile_workflow_operation", { request }),
    listWorkflowRunHistory: () => call<unknown[]>("list_workflow_run_history"),
    openWorkflowRunOutput: (runId: string) => call<unknown>("open_workflow_run_output", { runId }),
    getBatchWorkspace: () => call<unknown>("get_batch_workspace"),
    startBatch: (request: unknown) => call<unknown>("start_batch", { request }),
    endBatch: () => call<unknown>("end_batch"),
    openBatchOutput: (batchId: string) => call<unknown>("open_batch_output", { batchId }),
    openBatchRunOutput: (batchId: string, runId: string) => call<unknown>("open_batch_run_output", { batchId, runId }),
    exportJobReport: (request: unknown) => call<unknown>("export_job_report", { request }),
    listHistoricalArchives: () => call<unknown[]>("list_historical_archives"),
    archiveHistoricalResult: (kind: string, id: string) => call<unknown>("archive_historical_result", { kind, id }),
  };
}

export type CommandGateway = ReturnType<typeof createCommandGateway>;
