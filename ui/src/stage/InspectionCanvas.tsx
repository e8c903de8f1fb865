// The stage: owns the canvas, the preview pull loop and every pointer gesture. Reports each newly
// painted current frame with its evidence id; a frame of an old generation is never painted.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from "react";
import type { PreviewFramePacket } from "../gateway/previewPacket";
import type {
  AutoMeasurementEdgePreview,
  AutoMeasurementTool,
  AutoMeasurementToolResult,
  CalibrationInfo,
  ImagePoint,
  ManualMeasurementDefinition,
  ManualMeasurementResult,
  NamedRoi,
  ReferenceRoiInspectionResult,
  Roi,
  Size,
} from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";
import { usePreviewPullLoop, type PreviewFrame } from "../preview/usePreviewPullLoop";
import { canvasToFramePoint, dragToFrameRect, fitFrameRect, pointInRect, type CanvasPoint } from "./geometry";
import { dragOutcome, roiUnderPoint } from "./gestures";
import { paintStage, type InteractionMode } from "./paintStage";
import { canvasLabel, frameWaitingText, interactionHintFor, liveIndicatorText } from "./stageTexts";

export interface InspectionCanvasProps {
  frameSize: Size;
  running: boolean;
  frameAvailable: boolean;
  // False while the program behind the page cannot be reached: the frame shown is its last one.
  coreAnswering?: boolean;
  targetFps: number;
  frameGeneration: number;
  isFrameGenerationCurrent: (generation: number) => boolean;
  pullGeneration: number;
  isPullGenerationCurrent: (generation: number) => boolean;
  captureFps: number | null;
  rois: NamedRoi[] | null;
  selectedRoiId: string | null;
  roiResults: ReferenceRoiInspectionResult[] | null;
  interactionMode: InteractionMode;
  calibration: CalibrationInfo | null;
  measurements: ManualMeasurementDefinition[] | null;
  measurementResults: ManualMeasurementResult[] | null;
  pendingMeasurementPoints: ImagePoint[] | null;
  autoMeasurementTools: AutoMeasurementTool[] | null;
  autoMeasurementResults: AutoMeasurementToolResult[] | null;
  autoMeasurementEdgePreview: AutoMeasurementEdgePreview | null;
  selectedAutoMeasurementToolId: string | null;
  resultStatus: string | null;
  interactionHint: DeferredMessage | null;
  getFrame: () => Promise<PreviewFramePacket>;
  onFrame: (evidenceId: string, generation: number) => void;
  onError: (message: string) => void;
  onRoiCreate?: (rect: Roi) => void;
  onRoiSelect?: (roiId: string) => void;
  onRoiCommitted?: (rect: Roi) => void;
  onInteractionStart?: () => void;
  onImagePoint?: (point: ImagePoint) => void;
  onMeasurementRect?: (rect: Roi) => void;
}

interface DragState {
  start: CanvasPoint;
  end: CanvasPoint;
  pointerId: number;
  interactionMode: InteractionMode;
  hitRoiId: string | null;
}

export function InspectionCanvas(props: InspectionCanvasProps) {
  const { t, show } = useLocale();
  const hostRef = useRef<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [viewport, setViewport] = useState<Size>({ width: 0, height: 0 });
  const [drag, setDrag] = useState<DragState | null>(null);
  const reportedFrameRef = useRef<PreviewFrame | null>(null);

  const loop = usePreviewPullLoop({
    running: props.running,
    targetFps: props.targetFps,
    frameGeneration: props.frameGeneration,
    isFrameGenerationCurrent: props.isFrameGenerationCurrent,
    pullGeneration: props.pullGeneration,
    isPullGenerationCurrent: props.isPullGenerationCurrent,
    getFrame: props.getFrame,
    onError: props.onError,
  });

  useLayoutEffect(() => {
    const host = hostRef.current;
    if (!host) return undefined;
    const read = () => {
      const box = host.getBoundingClientRect();
      setViewport({ width: Math.max(1, Math.round(box.width)), height: Math.max(1, Math.round(box.height)) });
    };
    read();
    const observer = new ResizeObserver(read);
    observer.observe(host);
    return () => observer.disconnect();
  }, []);

  // A change of mode during a drag ends the gesture.
  useEffect(() => {
    setDrag((current) => {
      if (current && current.interactionMode !== props.interactionMode) {
        canvasRef.current?.releasePointerCapture?.(current.pointerId);
        return null;
      }
      return current;
    });
  }, [props.interactionMode]);

  const coreAnswering = props.coreAnswering ?? true;
  const letterbox = fitFrameRect(viewport, props.frameSize);
  const dragRect = drag ? dragToFrameRect(drag.start, drag.end, letterbox, props.frameSize) : null;

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || viewport.width <= 0 || viewport.height <= 0) return;
    if (!props.running) loop.discardCandidateFrame();
    const frame = props.running
      ? (loop.candidateFrameRef.current ?? loop.displayedFrameRef.current)
      : loop.displayedFrameRef.current;
    const current = frame !== null && props.isFrameGenerationCurrent(frame.generation);
    const painted = paintStage(canvas, {
      viewport,
      devicePixelRatio: window.devicePixelRatio || 1,
      frameSize: props.frameSize,
      image: current && frame ? frame.bitmap.image : null,
      texts: {
        waiting: t(frameWaitingText(coreAnswering)),
        newRoi: t("NEW ROI"),
        rectangle: t("RECTANGLE"),
        roi: t("ROI"),
        calibrationLabel: (distance) => t("{distance} mm calibration", { distance }),
      },
      interactionMode: props.interactionMode,
      rois: props.rois,
      selectedRoiId: props.selectedRoiId,
      roiResults: props.roiResults,
      resultStatus: props.resultStatus,
      calibration: props.calibration,
      measurements: props.measurements,
      measurementResults: props.measurementResults,
      pendingMeasurementPoints: props.pendingMeasurementPoints,
      autoMeasurementTools: props.autoMeasurementTools,
      autoMeasurementResults: props.autoMeasurementResults,
      autoMeasurementEdgePreview: props.autoMeasurementEdgePreview,
      selectedAutoMeasurementToolId: props.selectedAutoMeasurementToolId,
      dragRect,
    });
    if (painted && current && frame && frame !== reportedFrameRef.current) {
      loop.promotePaintedFrame(frame);
      reportedFrameRef.current = frame;
      props.onFrame(frame.evidenceId, frame.generation);
    }
  });

  const canvasPoint = (event: PointerEvent<HTMLCanvasElement>): CanvasPoint => {
    const box = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };

  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    const mode = props.interactionMode;
    if (mode === "view" || mode === "none") return;
    const point = canvasPoint(event);
    if (!pointInRect(point, letterbox) || letterbox.width <= 0) return;
    props.onInteractionStart?.();
    const framePoint = canvasToFramePoint(point, letterbox, props.frameSize);
    if (mode === "point") {
      props.onImagePoint?.(framePoint);
      return;
    }
    let hitRoiId: string | null = null;
    if (mode === "roi" || mode === "roi-add") {
      hitRoiId = roiUnderPoint(props.rois ?? [], framePoint);
      if (mode === "roi" && hitRoiId !== null) {
        props.onRoiSelect?.(hitRoiId);
        return;
      }
    }
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({ start: point, end: point, pointerId: event.pointerId, interactionMode: mode, hitRoiId });
  };

  const onPointerMove = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const end = canvasPoint(event);
    setDrag({ ...drag, end });
  };

  const onPointerUp = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const rect = dragToFrameRect(drag.start, canvasPoint(event), letterbox, props.frameSize);
    const began = drag;
    setDrag(null);
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    const outcome = dragOutcome(began.interactionMode, props.interactionMode, rect, began.hitRoiId);
    if (outcome.kind === "measurement-rect") props.onMeasurementRect?.(outcome.rect);
    else if (outcome.kind === "select-roi") props.onRoiSelect?.(outcome.roiId);
    else if (outcome.kind === "create-roi") {
      props.onRoiCreate?.(outcome.rect);
      props.onRoiCommitted?.(outcome.rect);
    }
  };

  const onPointerCancel = () => setDrag(null);

  const live = props.running && props.frameAvailable && coreAnswering;
  // Beside a longer badge the readout can be cut at large text: its tooltip keeps the figures.
  // While the program does not answer, nothing is captured nor rendered: its last rates are past.
  const readout = `${props.frameSize.width} × ${props.frameSize.height} ${t("{capture} capture · {render} render · {target} target FPS", {
    capture: fixed(coreAnswering ? props.captureFps : null, 1),
    render: fixed(coreAnswering ? loop.renderedFps : null, 1),
    target: props.targetFps,
  })}`;
  const counts = {
    rois: props.rois?.length ?? 0,
    calibration: props.calibration ? 1 : 0,
    measurements: props.measurements?.length ?? 0,
    search: props.autoMeasurementTools?.filter((tool) => tool.searchRoi).length ?? 0,
    pending: props.pendingMeasurementPoints?.length ?? 0,
  };
  const hint = props.interactionHint ?? interactionHintFor(props.interactionMode, props.selectedRoiId !== null);

  return (
    <div className="inspection-canvas" ref={hostRef}>
      <canvas
        ref={canvasRef}
        role="img"
        aria-label={t(canvasLabel(props.interactionMode))}
        data-inspection-roi-count={counts.rois}
        data-calibration-count={counts.calibration}
        data-manual-measurement-count={counts.measurements}
        data-auto-search-roi-count={counts.search}
        data-pending-measurement-point-count={counts.pending}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
      />
      <div className="stage-overlays">
        <div className={live ? "live-indicator is-live" : "live-indicator"}>
          <span className="live-dot" aria-hidden="true" />
          {t(liveIndicatorText(props.running, props.frameAvailable, coreAnswering))}
        </div>
        <div className="frame-readout" title={readout}>
          {readout}
        </div>
      </div>
      <div className="canvas-hint">{show(hint)}</div>
    </div>
  );
}

