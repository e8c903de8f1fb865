// The root of the interface: holds every piece of interface state, every timer and handler, and
// reaches the core only through the gateway. Late answers are dropped by epoch and generation.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useWorkspaceDocuments } from "../recipes/useWorkspaceDocuments";
import { cameraFormatKey, confirmedControlFailureCodes, defaultFormat, isApplicableValue, isOrientationControl, previousCameraRequest, controlValueText } from "../camera/cameraRules";
import { CameraPanel } from "../camera/CameraPanel";
import type { CommandGateway } from "../gateway/commandGateway";
import type {
  AlignmentSettings,
  BrightnessInspectionSettings,
  CalibrationInfo,
  CameraControlDescriptor,
  CameraDescriptor,
  CameraFormat,
  CameraRequest,
  CameraStatus,
  ImagePoint,
  ManualMeasurementDefinition,
  ManualMeasurementResult,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  ReferenceInspectionResult,
  Roi,
  RoiFrameSizeUpdateResult,
  SystemStatus,
  AutoMeasurementTool,
} from "../gateway/records";
import { commandErrorCode, mapCommandError } from "../i18n/commandErrors";
import { useLocale } from "../i18n/LocaleProvider";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { applyTextSize, readStoredTextSize, storeTextSize, type TextSize } from "../i18n/textSize";
import { InspectionCanvas } from "../stage/InspectionCanvas";
import type { InteractionMode } from "../stage/paintStage";
import { sameSize } from "../stage/geometry";
import { ConfigurationLayerControls } from "./ConfigurationLayerControls";
import { ContextDashboard } from "./ContextDashboard";
import {
  allTabs,
  defaultAlignment,
  defaultBrightnessRule,
  defaultLayerVisibility,
  defaultReferenceComparison,
  type LayerVisibility,
  type TabId,
} from "./defaults";
import { OrientationConfirmationDialog, ReplaceConfigurationDialog } from "./dialogs";
import { DocumentDashboards, DocumentPanels } from "../recipes/DocumentPanels";
import { BootScreen, Rail, StageFooter, StatusBar, TopBar } from "./ShellParts";

const pullErrorText = "Unable to read the preview frame.";
const manualInstruction = "Select a tool, then place points on the image.";

function oneDecimalOrDash(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(1) : "—";
}

export function AppShell({ gateway }: { gateway: CommandGateway }) {
  const { t, show } = useLocale();

  // shell
  const [textSize, setTextSizeState] = useState<TextSize>(() => readStoredTextSize());
  const [systemStatus, setSystemStatus] = useState<SystemStatus | null>(null);
  const [cameraStatus, setCameraStatus] = useState<CameraStatus | null>(null);
  const [activeTab, setActiveTab] = useState<TabId>("camera");
  const [globalError, setGlobalError] = useState<DeferredMessage | null>(null);
  const [snapshotMessage, setSnapshotMessage] = useState<DeferredMessage | null>(null);
  const [layerVisibility, setLayerVisibility] = useState<LayerVisibility>(defaultLayerVisibility);

  // camera
  const [cameras, setCameras] = useState<CameraDescriptor[]>([]);
  const [selectedCameraId, setSelectedCameraId] = useState("");
  const [formats, setFormats] = useState<CameraFormat[]>([]);
  const [selectedFormatKey, setSelectedFormatKey] = useState("");
  const [cameraBusy, setCameraBusy] = useState(false);
  const [cameraMessage, setCameraMessage] = useState<DeferredMessage | null>(null);
  const [controls, setControls] = useState<CameraControlDescriptor[]>([]);
  const [controlAwaitingConfirmation, setControlAwaitingConfirmation] = useState<CameraControlDescriptor | null>(null);
  const [controlsError, setControlsError] = useState<DeferredMessage | null>(null);
  const [controlsRefreshNeeded, setControlsRefreshNeeded] = useState(false);
  const [controlDrafts, setControlDrafts] = useState<Record<string, number>>({});
  const [controlBusyId, setControlBusyId] = useState<string | null>(null);
  const [softwareExpanded, setSoftwareExpanded] = useState(false);
  const [hardwareExpanded, setHardwareExpanded] = useState(false);

  // preview
  const [previewRunning, setPreviewRunningState] = useState(true);
  const [previewToggleInFlight, setPreviewToggleInFlight] = useState(false);
  const [frameCounter, setFrameCounter] = useState(0);
  const [resumedFrameAvailable, setResumedFrameAvailable] = useState(false);
  const [frameGeneration, setFrameGeneration] = useState(0);
  const [pullGeneration, setPullGeneration] = useState(0);

  // inspection, manual and automatic measurement: the setup the stage draws and a source change clears
  const [rois, setRois] = useState<NamedRoi[]>([]);
  const [selectedRoiId, setSelectedRoiId] = useState<string | null>(null);
  const [addingRoi, setAddingRoi] = useState(false);
  const [reference, setReference] = useState<ReferenceAsset | null>(null);
  const [comparison, setComparison] = useState<ReferenceComparisonSettings>(defaultReferenceComparison);
  const [alignment, setAlignment] = useState<AlignmentSettings>(defaultAlignment);
  const [brightnessRule, setBrightnessRule] = useState<BrightnessInspectionSettings>(defaultBrightnessRule);
  const [, setRoiEvaluationResult] = useState<unknown>(null);
  const [inspectionResult, setInspectionResult] = useState<ReferenceInspectionResult | null>(null);
  const [inspectionReportReceipt, setInspectionReportReceipt] = useState<unknown>(null);
  const [inspectionBusy, setInspectionBusy] = useState(false);
  const [calibration, setCalibration] = useState<CalibrationInfo | null>(null);
  const [manualDefinitions, setManualDefinitions] = useState<ManualMeasurementDefinition[]>([]);
  const [manualResults, setManualResults] = useState<ManualMeasurementResult[]>([]);
  const [manualReportReceipt, setManualReportReceipt] = useState<unknown>(null);
  const [pendingPoints, setPendingPoints] = useState<ImagePoint[]>([]);
  const [manualBusy] = useState(false);
  const [, setManualMessage] = useState<DeferredMessage>(manualInstruction);
  const [autoTools, setAutoTools] = useState<AutoMeasurementTool[]>([]);
  const [selectedToolId, setSelectedToolId] = useState<string | null>(null);
  const [autoResult, setAutoResult] = useState<unknown>(null);
  const [, setEdgePreview] = useState<unknown>(null);
  const [, setPendingToolType] = useState<string | null>(null);
  const [, setRedrawingTool] = useState<string | null>(null);
  const [autoBusy] = useState(false);
  const [, setAutoMessage] = useState<DeferredMessage>("Add an automatic tool, select it, then drag its Search ROI.");
  const [, setWorkflowResult] = useState<unknown>(null);

  // counters outside the rendered state
  const mountedRef = useRef(true);
  const workspaceEpochRef = useRef(0);
  const frameGenerationRef = useRef(0);
  const pullGenerationRef = useRef(0);
  const latestEvidenceIdRef = useRef<string | null>(null);
  const frozenEvidenceIdRef = useRef<string | null>(null);
  const pendingRestoreRef = useRef<unknown>(null);
  const resumedFrameRef = useRef(false);
  const previewRunningRef = useRef(true);
  const frameCountRef = useRef(0);
  const frameCountShownAtRef = useRef(0);
  const measureResumeTriedRef = useRef(false);
  const globalErrorRef = useRef<DeferredMessage | null>(null);
  globalErrorRef.current = globalError;

  // A result that started under another setup is dropped; the documents hook keeps the record.
  const workspaceFingerprintRef = useRef("");

  const usingCamera = systemStatus?.frameSource === "native-camera";
  const pullHeld = previewToggleInFlight || cameraBusy || controlBusyId !== null;
  const currentFrameReady = previewRunning && resumedFrameAvailable;
  const frameSourceName =
    cameraStatus?.activeCamera?.name ??
    (systemStatus?.frameSource === "synthetic" ? "Synthetic camera" : "Native camera");

  const documents = useWorkspaceDocuments({
    gateway,
    systemStatus,
    frameSourceName,
    currentFrameReady: previewRunning && resumedFrameAvailable,
    activeTab,
    setup: { rois, reference, comparison, brightnessRule, alignment, calibration, manualMeasurements: manualDefinitions, autoTools, selectedToolId },
    workspaceEpoch: workspaceEpochRef,
    setGlobalError,
    applySetup: (setup, clear) => {
      setRoiEvaluationResult(null);
      setInspectionResult(null);
      setInspectionReportReceipt(null);
      setManualResults([]);
      setManualReportReceipt(null);
      setPendingToolType(null);
      setRedrawingTool(null);
      if (clear.autoResults) {
        setAutoResult(null);
        setEdgePreview(null);
      }
      if (setup.rois) {
        setRois(setup.rois);
        setSelectedRoiId(setup.rois[0]?.id ?? null);
      }
      if (setup.reference !== undefined) setReference(setup.reference);
      if (setup.comparison) setComparison(setup.comparison);
      if (setup.brightnessRule) setBrightnessRule(setup.brightnessRule);
      if (setup.alignment) setAlignment(setup.alignment);
      if (setup.calibration !== undefined) setCalibration(setup.calibration);
      if (setup.manualMeasurements) setManualDefinitions(setup.manualMeasurements);
      if (setup.autoTools) setAutoTools(setup.autoTools);
      if (setup.selectedToolId !== undefined) setSelectedToolId(setup.selectedToolId);
    },
    applyWorkspaceResults: (result) => {
      if (result.inspectionResult) setInspectionResult(result.inspectionResult);
      if (result.autoMeasurementResult) setAutoResult(result.autoMeasurementResult);
    },
    jobReportInputs: () => ({
      inspectionResult: inspectionResultRef.current,
      manualMeasurementResults: manualResultsRef.current,
      autoMeasurementResult: autoResultRef.current,
      inspectionArtifacts: inspectionReceiptRef.current,
      manualMeasurementArtifacts: manualReceiptRef.current,
    }),
    switchTab: (tab) => setActiveTab(tab),
  });
  workspaceFingerprintRef.current = documents.fingerprint;
  const inspectionResultRef = useRef<unknown>(null);
  inspectionResultRef.current = inspectionResult;
  const manualResultsRef = useRef<unknown[]>([]);
  manualResultsRef.current = manualResults;
  const autoResultRef = useRef<unknown>(null);
  autoResultRef.current = autoResult;
  const inspectionReceiptRef = useRef<unknown>(null);
  inspectionReceiptRef.current = inspectionReportReceipt;
  const manualReceiptRef = useRef<unknown>(null);
  manualReceiptRef.current = manualReportReceipt;
  const activeBatch = documents.activeBatch !== null;
  const sourceOperationBusy = inspectionBusy || manualBusy || autoBusy || controlBusyId !== null || documents.sourceOperationBusy;
  const anythingBusy = previewToggleInFlight || cameraBusy || sourceOperationBusy;

  useEffect(() => {
    applyTextSize(textSize);
  }, [textSize]);
  const chooseTextSize = useCallback((size: TextSize) => {
    setTextSizeState(size);
    storeTextSize(size);
  }, []);

  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  // Start-up: both statuses or neither; a failure stays on the boot screen with its text.
  useEffect(() => {
    let alive = true;
    Promise.all([gateway.getSystemStatus(), gateway.getCameraStatus()]).then(
      ([system, camera]) => {
        if (!alive) return;
        setSystemStatus(system);
        setCameraStatus(camera);
      },
      (error) => {
        if (alive) setGlobalError(mapCommandError(error));
      },
    );
    return () => {
      alive = false;
    };
  }, [gateway]);

  // Camera status poll while a native camera is the frame source.
  useEffect(() => {
    if (!usingCamera) return undefined;
    let alive = true;
    const poll = () => {
      gateway.getCameraStatus().then(
        (status) => {
          if (alive) setCameraStatus(status);
        },
        (error) => {
          if (alive) setCameraMessage(mapCommandError(error));
        },
      );
    };
    poll();
    const timer = setInterval(poll, 1000);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [usingCamera, gateway]);

  const isFrameGenerationCurrent = useCallback((g: number) => g === frameGenerationRef.current, []);
  const isPullGenerationCurrent = useCallback((g: number) => g === pullGenerationRef.current, []);
  const onPullError = useCallback((message: string) => setGlobalError(message), []);
  const getFrame = gateway.getPreviewFrame;

  const raisePullGeneration = () => {
    pullGenerationRef.current += 1;
    setPullGeneration(pullGenerationRef.current);
  };

  const invalidateFrames = (forgetDisplayed: boolean, forgetFrozen: boolean = forgetDisplayed) => {
    workspaceEpochRef.current += 1;
    raisePullGeneration();
    frameGenerationRef.current += 1;
    setFrameGeneration(frameGenerationRef.current);
    if (forgetDisplayed) {
      latestEvidenceIdRef.current = null;
      resumedFrameRef.current = false;
      setResumedFrameAvailable(false);
    }
    if (forgetFrozen) {
      frozenEvidenceIdRef.current = null;
      pendingRestoreRef.current = null;
    }
  };

  const clearAnalysisResults = () => {
    setRoiEvaluationResult(null);
    setInspectionResult(null);
    setAutoResult(null);
    setEdgePreview(null);
    setPendingToolType(null);
    setRedrawingTool(null);
    setWorkflowResult(null);
  };

  const refreshAfterSourceChange = async (
    options: { invalidateReference?: boolean; preserveManualSetup?: boolean },
    knownControls: CameraControlDescriptor[],
  ) => {
    const previous = systemStatus;
    const status = await gateway.getSystemStatus();
    const newFrameSize = { width: status.frameWidth, height: status.frameHeight };
    let update: RoiFrameSizeUpdateResult;
    try {
      update = await gateway.updateRoisForFrameSize({
        rois,
        previousFrameSize: previous ? { width: previous.frameWidth, height: previous.frameHeight } : null,
        newFrameSize,
      });
    } catch (error) {
      // The source did change: keep the page's frame source and frame size true to the core, so
      // that the stage does not map points onto the old frame size; the ROIs stay as they were.
      setSystemStatus(status);
      throw error;
    }
    setSystemStatus(status);
    setRois(update.rois);
    setSelectedRoiId((selected) =>
      selected !== null && update.rois.some((r) => r.id === selected) ? selected : (update.rois[0]?.id ?? null),
    );
    setAlignment((a) =>
      a.alignmentRoiId !== null && !update.rois.some((r) => r.id === a.alignmentRoiId) ? { ...a, alignmentRoiId: null } : a,
    );
    const orientationOn = knownControls.some((c) => isOrientationControl(c.id) && c.value === 1);
    if (
      reference &&
      (options.invalidateReference || knownControls.length === 0 || orientationOn || !sameSize(reference.frameSize, newFrameSize))
    ) {
      setReference(null);
      setInspectionReportReceipt(null);
    }
    frameCountRef.current = 0;
    frameCountShownAtRef.current = 0;
    setFrameCounter(0);
    clearAnalysisResults();
    if (!options.preserveManualSetup) {
      setCalibration(null);
      setManualDefinitions([]);
    }
    setManualResults([]);
    setPendingPoints([]);
    setManualReportReceipt(null);
    setManualMessage(
      options.preserveManualSetup
        ? "Previous camera format restored. Recheck calibration and measurements before using them."
        : "Camera source changed. Recalibrate and recreate manual measurements.",
    );
    if (update.frameSizeChanged || update.clampedRoiIds.length > 0 || update.removedRoiIds.length > 0) {
      setSnapshotMessage(update.message);
    }
  };

  const startPreview = async () => {
    const state = await gateway.setPreviewRunning(true);
    previewRunningRef.current = state.running;
    setPreviewRunningState(state.running);
  };

  const failCamera = (error: unknown) => {
    const text = mapCommandError(error);
    setGlobalError(text);
    setCameraMessage(text);
  };

  const refreshCameraStatus = async () => {
    try {
      setCameraStatus(await gateway.getCameraStatus());
    } catch {
      // The badge keeps the last known state; the failure that led here is already shown.
    }
  };

  const readControls = async (): Promise<boolean> => {
    try {
      const list = await gateway.listCameraControls();
      setControls(list);
      setControlsError(null);
      setControlsRefreshNeeded(false);
      setControlDrafts(Object.fromEntries(list.map((c) => [c.id, c.value])));
      return true;
    } catch (error) {
      const text = mapCommandError(error);
      setControls([]);
      setControlsError(text);
      setCameraMessage(deferred("Camera connected, but controls are unavailable: {error}", { error: text }));
      return false;
    }
  };

  const runCameraOperation = async (work: () => Promise<void>) => {
    setCameraBusy(true);
    setGlobalError(null);
    try {
      await work();
    } finally {
      if (mountedRef.current) setCameraBusy(false);
    }
  };

  const loadFormats = async (cameraId: string): Promise<CameraFormat[]> => {
    const list = await gateway.listCameraFormats(cameraId);
    setFormats(list);
    const chosen = defaultFormat(list);
    setSelectedFormatKey(chosen ? cameraFormatKey(chosen) : "");
    return list;
  };

  const discover = () =>
    runCameraOperation(async () => {
      try {
        setCameraMessage("Requesting camera permission…");
        const granted = await gateway.initializeCameraAccess();
        if (!granted) {
          throw new Error(
            "Camera access was not granted. Enable it in the operating-system privacy settings, then select Discover again. If it still fails, restart KESTRUM Studio.",
          );
        }
        setCameraMessage("Discovering native cameras…");
        const list = await gateway.listCameras();
        setCameras(list);
        const selected = list.some((c) => c.id === selectedCameraId) ? selectedCameraId : (list[0]?.id ?? "");
        setSelectedCameraId(selected);
        if (list.length === 0) {
          setFormats([]);
          setSelectedFormatKey("");
          setGlobalError("No native camera was found.");
          setCameraMessage("No native camera found.");
          return;
        }
        const found = await loadFormats(selected);
        setCameraMessage(deferred("Cameras ready: {cameraCount} · Formats: {formatCount}.", { cameraCount: list.length, formatCount: found.length }));
      } catch (error) {
        failCamera(error);
      }
    });

  const selectCamera = (id: string) => {
    setSelectedCameraId(id);
    setFormats([]);
    setSelectedFormatKey("");
    if (!id) return;
    void runCameraOperation(async () => {
      try {
        setCameraMessage("Enumerating camera formats…");
        const found = await loadFormats(id);
        setCameraMessage(deferred("Supported camera formats ready: {count}.", { count: found.length }));
      } catch (error) {
        failCamera(error);
      }
    });
  };

  const statusLine = (source: string, status: CameraStatus) =>
    deferred(source, {
      width: status.negotiatedSize?.width ?? "?",
      height: status.negotiatedSize?.height ?? "?",
      fps: status.negotiatedFps ?? "?",
      format: status.sourceFormat ?? "native",
    });

  const connect = () => {
    if (!selectedCameraId) {
      setGlobalError("Discover and select a camera first.");
      return;
    }
    const knownControls = controls;
    void runCameraOperation(async () => {
      try {
        invalidateFrames(true);
        setCameraMessage("Opening camera and negotiating format…");
        const format = formats.find((f) => cameraFormatKey(f) === selectedFormatKey);
        if (!format) throw new Error("Select a supported camera resolution before connecting.");
        const status = await gateway.startCamera({ cameraId: selectedCameraId, ...format });
        setCameraStatus(status);
        await startPreview();
        await refreshAfterSourceChange({ invalidateReference: true }, knownControls);
        if (await readControls()) setCameraMessage(statusLine("Connected · {width} × {height} · {fps} FPS · {format}", status));
      } catch (error) {
        failCamera(error);
        await refreshCameraStatus();
      }
    });
  };

  const applyFormat = () => {
    if (!cameraStatus?.activeCamera) {
      setGlobalError("Connect a camera before applying another format.");
      return;
    }
    const format = formats.find((f) => cameraFormatKey(f) === selectedFormatKey);
    if (!format) {
      setGlobalError("Select a supported camera format before reconnecting.");
      return;
    }
    const previousRequest: CameraRequest | null = previousCameraRequest(cameraStatus);
    const knownControls = controls;
    void runCameraOperation(async () => {
      invalidateFrames(true);
      setCameraMessage("Stopping and reconnecting with the selected format…");
      try {
        const status = await gateway.startCamera({ cameraId: selectedCameraId, ...format });
        setCameraStatus(status);
        await startPreview();
        await refreshAfterSourceChange({ invalidateReference: true }, knownControls);
        await readControls();
        setCameraMessage(statusLine("Format applied · {width} × {height} · {fps} FPS · {format}", status));
      } catch (firstError) {
        const requestedError = mapCommandError(firstError);
        if (!previousRequest) {
          failCamera(firstError);
          await refreshCameraStatus();
          return;
        }
        setGlobalError(requestedError);
        setCameraMessage("Selected format failed. Restoring the previous camera format…");
        try {
          const status = await gateway.startCamera(previousRequest);
          setCameraStatus(status);
          await startPreview();
          await refreshAfterSourceChange({ invalidateReference: true, preserveManualSetup: true }, knownControls);
          await readControls();
          setSelectedCameraId(previousRequest.cameraId);
          setSelectedFormatKey(cameraFormatKey(previousRequest));
          setGlobalError(requestedError);
          setCameraMessage(
            deferred("Selected format failed and the previous format was restored · {width} × {height} · {fps} FPS · {format}", {
              width: previousRequest.width,
              height: previousRequest.height,
              fps: previousRequest.fps,
              format: previousRequest.sourceFormat,
            }),
          );
        } catch (restoreError) {
          setGlobalError(
            deferred("{requestedError} Previous format recovery also failed: {restoreError}", {
              requestedError,
              restoreError: mapCommandError(restoreError),
            }),
          );
          setCameraMessage("Camera reconnect failed. Select a format and connect again.");
          await refreshCameraStatus();
        }
      }
    });
  };

  const leaveCamera = (synthetic: boolean) => {
    const knownControls = controls;
    void runCameraOperation(async () => {
      try {
        invalidateFrames(true);
        setCameraMessage(synthetic ? "Switching to synthetic source…" : "Stopping native camera…");
        const status = synthetic ? await gateway.useSyntheticSource() : await gateway.stopCamera();
        setCameraStatus(status);
        setControls([]);
        setControlDrafts({});
        setSoftwareExpanded(false);
        setHardwareExpanded(false);
        await refreshAfterSourceChange({}, knownControls);
        setCameraMessage(synthetic ? "Synthetic source active." : "Native camera stopped.");
      } catch (error) {
        failCamera(error);
        if (!synthetic) await refreshCameraStatus();
      }
    });
  };

  const refreshControls = () => void runCameraOperation(async () => void (await readControls()));

  // A control whose outcome timed out is read again once a fresh frame shows.
  useEffect(() => {
    if (controlsRefreshNeeded && resumedFrameAvailable && controlBusyId === null && usingCamera) {
      setControlsRefreshNeeded(false);
      void readControls();
    }
  });

  const clearForControlChange = (clearCalibration: boolean) => {
    frozenEvidenceIdRef.current = null;
    pendingRestoreRef.current = null;
    setReference(null);
    setRoiEvaluationResult(null);
    setInspectionResult(null);
    setInspectionReportReceipt(null);
    setAutoResult(null);
    setEdgePreview(null);
    setWorkflowResult(null);
    setManualDefinitions([]);
    setManualResults([]);
    setPendingPoints([]);
    setManualReportReceipt(null);
    if (clearCalibration) setCalibration(null);
  };

  const applyControl = async (control: CameraControlDescriptor) => {
    if (sourceOperationBusy || activeBatch) return;
    const value = controlDrafts[control.id] ?? control.value;
    if (!isApplicableValue(control, value)) {
      const text = "Enter a valid camera setting within its allowed range.";
      setGlobalError(text);
      setCameraMessage(text);
      return;
    }
    invalidateFrames(true, false);
    setSnapshotMessage("Applying image setting. Wait for a fresh preview frame before inspecting.");
    setControlBusyId(control.id);
    setGlobalError(null);
    const orientation = isOrientationControl(control.id);
    try {
      const answer = await gateway.setCameraControl({ id: control.id, value });
      const hardware = answer.scope === "hardware";
      clearForControlChange(orientation || hardware);
      setSnapshotMessage("Camera image settings changed or their outcome is uncertain. Capture a new reference before inspecting.");
      const orientationText = "Image orientation changed. Capture a new reference, recalibrate, and review ROI positions before measuring.";
      setManualMessage(
        orientation
          ? orientationText
          : hardware
            ? "Device controls changed. Manual measurements and calibration were cleared because their frozen camera evidence is no longer current."
            : "Software controls changed. Manual measurements were cleared because their frozen frame evidence is no longer current.",
      );
      if (hardware) {
        if (!(await readControls())) return;
      } else {
        setControls((list) => list.map((c) => (c.id === answer.id ? answer : c)));
        setControlDrafts((drafts) => ({ ...drafts, [answer.id]: answer.value }));
      }
      setCameraMessage(
        orientation
          ? orientationText
          : deferred("{name} set to {value}", { name: answer.name, value: deferred(controlValueText(answer, answer.value), {}) }),
      );
    } catch (error) {
      const code = commandErrorCode(error);
      const text = mapCommandError(error);
      if (code !== null && confirmedControlFailureCodes.has(code)) {
        frozenEvidenceIdRef.current = null;
        pendingRestoreRef.current = null;
        setSnapshotMessage("The camera setting was not applied. Your setup is unchanged; wait for a fresh preview frame before inspecting.");
      } else {
        clearForControlChange(orientation || control.scope === "hardware");
        setControls([]);
        setControlDrafts({});
        setControlsError(text);
        if (code === "camera_control_timeout") setControlsRefreshNeeded(true);
      }
      setGlobalError(text);
      setCameraMessage(text);
    } finally {
      if (mountedRef.current) setControlBusyId(null);
    }
  };

  const saveFrame = async () => {
    if (!(previewRunning && resumedFrameAvailable)) {
      setSnapshotMessage("Wait for the resumed live frame before saving.");
      return;
    }
    setInspectionBusy(true);
    setGlobalError(null);
    setSnapshotMessage("Saving current frame…");
    try {
      const receipt = await gateway.saveSnapshot();
      setSnapshotMessage(deferred("Saved {filename} · {path}", { filename: receipt.filename, path: receipt.path }));
    } catch (error) {
      const text = mapCommandError(error);
      setGlobalError(text);
      setSnapshotMessage(text);
    } finally {
      if (mountedRef.current) setInspectionBusy(false);
    }
  };

  const togglePreview = async () => {
    if (anythingBusy) return;
    const wish = !previewRunningRef.current;
    if (wish) invalidateFrames(true, false);
    else {
      workspaceEpochRef.current += 1;
      raisePullGeneration();
    }
    setPreviewToggleInFlight(true);
    setGlobalError(null);
    try {
      const state = await gateway.setPreviewRunning(wish);
      previewRunningRef.current = state.running;
      setPreviewRunningState(state.running);
      if (state.running) {
        latestEvidenceIdRef.current = null;
        setManualMessage("Live display resumed. Existing measurement evidence remains available while you continue on the live preview.");
      } else {
        setManualMessage(
          latestEvidenceIdRef.current
            ? "Preview paused from Camera or Inspection. Open Measure to resume live video automatically."
            : "Waiting for a preview frame.",
        );
      }
    } catch (error) {
      setGlobalError(mapCommandError(error));
      if (wish) {
        setManualMessage("Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.");
      }
    } finally {
      if (mountedRef.current) setPreviewToggleInFlight(false);
    }
  };
  const togglePreviewRef = useRef(togglePreview);
  togglePreviewRef.current = togglePreview;

  // Measure resumes a paused preview once per visit.
  useEffect(() => {
    if (activeTab !== "measure") {
      measureResumeTriedRef.current = false;
      return;
    }
    if (!previewRunning && !anythingBusy && !measureResumeTriedRef.current) {
      measureResumeTriedRef.current = true;
      void togglePreviewRef.current();
    }
  }, [activeTab, previewRunning, anythingBusy]);

  const handlePaintedFrame = useCallback((evidenceId: string, generation: number) => {
    if (generation !== frameGenerationRef.current) return;
    latestEvidenceIdRef.current = evidenceId;
    if (previewRunningRef.current && !resumedFrameRef.current) {
      resumedFrameRef.current = true;
      setResumedFrameAvailable(true);
    }
    frameCountRef.current += 1;
    const now = performance.now();
    if (frameCountRef.current === 1 || now - frameCountShownAtRef.current >= 1000) {
      frameCountShownAtRef.current = now;
      setFrameCounter(frameCountRef.current);
      if (globalErrorRef.current === pullErrorText) setGlobalError(null);
    }
  }, []);

  const selectTab = (tab: TabId) => {
    if (activeTab === "autoMeasure" && tab !== "autoMeasure") {
      setPendingToolType(null);
      setRedrawingTool(null);
    }
    if (activeTab === "inspect" && tab !== "inspect") setAddingRoi(false);
    if (activeTab === "measure" && tab !== "measure") setPendingPoints([]);
    if (tab === "measure") {
      setPendingPoints([]);
      setManualMessage(
        previewRunning
          ? deferred("Live preview stays active. {instruction}", { instruction: manualInstruction })
          : "Preview is stopped. Return to Camera or Inspect to resume it, then reopen Measure if automatic resume needs another attempt.",
      );
    }
    if (tab === "autoMeasure") setAutoMessage("Add an automatic tool, select it, then drag its Search ROI.");
    setActiveTab(tab);
    documents.tabOpened(tab);
  };

  // Keyboard: one window listener, by physical key.
  const keyStateRef = useRef({ activeTab, addingRoi, anythingBusy });
  keyStateRef.current = { activeTab, addingRoi, anythingBusy };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const state = keyStateRef.current;
      if (event.code === "Escape") {
        if (state.activeTab === "measure") {
          setPendingPoints([]);
          setManualMessage("Measurement input cancelled.");
        } else if (state.activeTab === "autoMeasure") {
          setPendingToolType(null);
          setRedrawingTool(null);
          setAutoMessage("Search ROI editing cancelled.");
        } else if (state.activeTab === "inspect" && state.addingRoi) {
          setAddingRoi(false);
          setSnapshotMessage("Inspection ROI add mode cancelled.");
        }
        return;
      }
      if (event.code === "Space" && (state.activeTab === "camera" || state.activeTab === "inspect") && !state.anythingBusy) {
        const target = event.target as Element | null;
        const tag = target?.tagName?.toLowerCase();
        if (tag === "input" || tag === "textarea" || tag === "button" || tag === "select") return;
        event.preventDefault();
        void togglePreviewRef.current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const interactionMode: InteractionMode = useMemo(() => {
    if (activeTab === "camera" || activeTab === "recipe" || activeTab === "project") return "view";
    if (activeTab === "workflow") return "none";
    if (activeBatch) return "view";
    if (activeTab === "inspect") return addingRoi ? "roi-add" : "roi";
    if (activeTab === "measure") return "point";
    return "view";
  }, [activeTab, addingRoi, activeBatch]);

  const onRoiCreate = (rect: Roi) => {
    const taken = new Set(rois.map((r) => r.id));
    let n = rois.length + 1;
    while (taken.has(`roi-${n}`)) n += 1;
    const roi: NamedRoi = { id: `roi-${n}`, name: `ROI ${n}`, rect, isAlignmentRoi: false };
    workspaceEpochRef.current += 1;
    setRois((list) => [...list, roi]);
    setSelectedRoiId(roi.id);
  };

  if (!systemStatus || !cameraStatus) {
    return <BootScreen error={globalError ? show(globalError) : null} />;
  }

  const tab = allTabs.find((x) => x.id === activeTab) ?? allTabs[0];
  const title = activeTab === "inspect" && usingCamera ? "Camera Preview" : tab.title;
  const frameSize = { width: systemStatus.frameWidth, height: systemStatus.frameHeight };
  const stageLayers = activeTab !== "camera";
  const showRoiLayer = stageLayers && layerVisibility.inspection;
  const configurationView = activeTab === "recipe" || activeTab === "project";

  return (
    <div className="app-shell">
      <TopBar
        activeTab={activeTab}
        systemStatus={systemStatus}
        cameraStatus={cameraStatus}
        textSize={textSize}
        onTextSize={chooseTextSize}
        recipeName={documents.recipe.loaded?.draft.name ?? null}
        projectName={documents.project.loaded?.draft.name ?? null}
        mode={documents.workspaceRecipe?.draft.mode ?? "draft"}
        modeState={
          documents.stale
            ? { kind: "stale" }
            : documents.recipe.loaded && documents.unsaved.recipe
              ? { kind: "dirty" }
              : documents.recipe.loaded
                ? { kind: "revision", revision: documents.recipe.loaded.revision }
                : { kind: "none" }
        }
      />
      <Rail activeTab={activeTab} onSelect={selectTab} onUserManual={() => gateway.openUserManual().catch((e) => setGlobalError(mapCommandError(e)))} />
      <main className="workspace has-result-dashboard">
        <header className="workspace-heading">
          <div>
            <p className="eyebrow">{t(tab.eyebrow)}</p>
            <h1>{t(title)}</h1>
          </div>
          <div className="workspace-actions">
            <button
              type="button"
              className="secondary-button"
              disabled={inspectionBusy || !currentFrameReady}
              onClick={() => void saveFrame()}
            >
              <span className="scan-icon" aria-hidden="true" />
              {t("Save frame")}
            </button>
            {activeTab === "camera" || activeTab === "inspect" ? (
              <button type="button" className="primary-button" disabled={anythingBusy} onClick={() => void togglePreview()}>
                <span className={previewRunning ? "pause-icon" : "play-icon"} aria-hidden="true" />
                {t(previewRunning ? "Pause preview" : "Resume preview")}
              </button>
            ) : null}
          </div>
        </header>
        <div className="stage">
          <InspectionCanvas
            frameSize={frameSize}
            running={previewRunning && !pullHeld}
            frameAvailable={resumedFrameAvailable}
            targetFps={systemStatus.targetFps}
            frameGeneration={frameGeneration}
            isFrameGenerationCurrent={isFrameGenerationCurrent}
            pullGeneration={pullGeneration}
            isPullGenerationCurrent={isPullGenerationCurrent}
            captureFps={cameraStatus.measuredFps ?? null}
            rois={showRoiLayer ? rois : null}
            selectedRoiId={activeTab === "inspect" ? selectedRoiId : null}
            roiResults={activeTab === "inspect" ? (inspectionResult?.roiResults ?? null) : null}
            interactionMode={interactionMode}
            calibration={stageLayers && layerVisibility.calibration ? calibration : null}
            measurements={stageLayers && layerVisibility.manualMeasurement ? manualDefinitions : null}
            measurementResults={activeTab === "measure" ? manualResults : null}
            pendingMeasurementPoints={activeTab === "measure" ? pendingPoints : null}
            autoMeasurementTools={stageLayers && layerVisibility.autoMeasurement && activeTab !== "project" ? autoTools : null}
            autoMeasurementResults={null}
            autoMeasurementEdgePreview={null}
            selectedAutoMeasurementToolId={null}
            resultStatus={
              activeTab === "inspect" && (inspectionResult?.decision === "ok" || inspectionResult?.decision === "ng")
                ? inspectionResult.decision
                : null
            }
            interactionHint={
              configurationView
                ? "Read-only configuration preview · use the layer controls below"
                : activeTab === "inspect" && addingRoi
                  ? "Add ROI mode · drag anywhere on the image, including across an existing ROI"
                  : activeTab === "autoMeasure"
                    ? "Choose Add Tool or Redraw Search ROI before drawing"
                    : null
            }
            getFrame={getFrame}
            onFrame={handlePaintedFrame}
            onError={onPullError}
            onRoiCreate={onRoiCreate}
            onRoiSelect={setSelectedRoiId}
            onImagePoint={(point) => setPendingPoints((points) => [...points, point])}
          />
        </div>
        {configurationView ? (
          <ConfigurationLayerControls
            visibility={layerVisibility}
            onChange={setLayerVisibility}
            counts={{
              inspection: rois.length,
              calibration: calibration ? 1 : 0,
              manualMeasurement: manualDefinitions.length,
              autoMeasurement: activeTab === "project" ? 0 : autoTools.filter((x) => x.searchRoi).length,
            }}
            description={
              activeTab === "project"
                ? "Read-only · current Project draft; Auto Search ROI geometry is stored in Recipes"
                : "Read-only · toggle layers to verify the current Recipe setup"
            }
          />
        ) : null}
        {activeTab === "camera" ? (
          <ContextDashboard
            title="CAMERA STATUS"
            state={usingCamera ? "ok" : "ready"}
            resultLabel={usingCamera ? "CONNECTED" : "SETUP"}
            message={
              usingCamera
                ? deferred("{source} is supplying live frames.", { source: deferred(frameSourceName, {}) })
                : "Discover and connect a camera, or continue with the synthetic source."
            }
            metrics={[
              { label: "Source", value: t(frameSourceName) },
              { label: "Format", value: `${systemStatus.frameWidth} × ${systemStatus.frameHeight} @ ${systemStatus.targetFps} FPS` },
              { label: "Capture", value: `${oneDecimalOrDash(cameraStatus.measuredFps)} FPS` },
            ]}
          />
        ) : null}
        <DocumentDashboards activeTab={activeTab} documents={documents} roiCount={rois.length} autoToolCount={autoTools.length} measurementCount={manualDefinitions.length} />
        <StageFooter activeTab={activeTab} interactionMode={interactionMode} previewRunning={previewRunning} frameCounter={frameCounter} />
        <p className="snapshot-message" role="status">
          {snapshotMessage ? show(snapshotMessage) : ""}
        </p>
      </main>
      <aside className="inspector" aria-label={t(tab.title)}>
        {activeTab === "camera" ? (
          <CameraPanel
            cameraStatus={cameraStatus}
            usingCamera={usingCamera}
            cameras={cameras}
            selectedCameraId={selectedCameraId}
            formats={formats}
            selectedFormatKey={selectedFormatKey}
            cameraBusy={cameraBusy}
            sourceOperationBusy={sourceOperationBusy}
            activeBatch={activeBatch}
            cameraMessage={cameraMessage}
            controls={controls}
            controlsError={controlsError}
            controlDrafts={controlDrafts}
            controlBusyId={controlBusyId}
            softwareExpanded={softwareExpanded}
            hardwareExpanded={hardwareExpanded}
            onDiscover={() => void discover()}
            onSelectCamera={selectCamera}
            onSelectFormat={setSelectedFormatKey}
            onConnectToggle={() => (usingCamera ? leaveCamera(false) : connect())}
            onApplyFormat={applyFormat}
            onReturnToSynthetic={() => leaveCamera(true)}
            onRefreshControls={refreshControls}
            onToggleSoftware={() => setSoftwareExpanded((x) => !x)}
            onToggleHardware={() => setHardwareExpanded((x) => !x)}
            onControlDraft={(id, value) => setControlDrafts((d) => ({ ...d, [id]: value }))}
            onControlApply={setControlAwaitingConfirmation}
          />
        ) : null}
        <DocumentPanels
          activeTab={activeTab}
          documents={documents}
          frameSize={frameSize}
          roiCount={rois.length}
          autoToolCount={autoTools.length}
          measurementCount={manualDefinitions.length}
          currentFrameReady={currentFrameReady}
          onGoToRun={() => selectTab("workflow")}
        />
      </aside>
      <StatusBar cameraStatus={cameraStatus} globalError={globalError} appVersion={systemStatus.appVersion} />
      {documents.replaceDialog ? <ReplaceConfigurationDialog {...documents.replaceDialog} /> : null}
      {controlAwaitingConfirmation ? (
        <OrientationConfirmationDialog
          form={isOrientationControl(controlAwaitingConfirmation.id) ? "orientation" : "control"}
          onCancel={() => setControlAwaitingConfirmation(null)}
          onConfirm={() => {
            const control = controlAwaitingConfirmation;
            setControlAwaitingConfirmation(null);
            void applyControl(control);
          }}
        />
      ) : null}
    </div>
  );
}
