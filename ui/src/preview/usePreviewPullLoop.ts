// The paced preview pull: one request in flight, the next one scheduled only after it ends; frames
// from an old frame or pull generation are released unseen. Holds at most two decoded frames.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PreviewFramePacket } from "../gateway/previewPacket";
import { commandErrorCode } from "../i18n/commandErrors";
import { decodeJpeg, type DecodedImage } from "./decodeJpeg";
import { countRenderedFrame, schedulePull, type RateWindow } from "./pullPacing";

export interface PreviewFrame {
  bitmap: DecodedImage;
  evidenceId: string;
  generation: number;
}

export interface PullLoopInputs {
  running: boolean;
  targetFps: number;
  frameGeneration: number;
  isFrameGenerationCurrent: (generation: number) => boolean;
  pullGeneration?: number;
  isPullGenerationCurrent: (generation: number) => boolean;
  getFrame: () => Promise<PreviewFramePacket>;
  onError: (message: string) => void;
}

const silentCodes = new Set(["camera_frame_pending", "preview_stopped"]);

export function pullFailureMessage(error: unknown): string | null {
  const code = commandErrorCode(error);
  if (code !== null && silentCodes.has(code)) return null;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return "Unable to read the preview frame.";
}

export function usePreviewPullLoop(inputs: PullLoopInputs) {
  const { running, targetFps, frameGeneration, isFrameGenerationCurrent, isPullGenerationCurrent, getFrame, onError } = inputs;
  const pullGeneration = inputs.pullGeneration ?? 0;
  const candidateFrameRef = useRef<PreviewFrame | null>(null);
  const displayedFrameRef = useRef<PreviewFrame | null>(null);
  const [paintVersion, setPaintVersion] = useState(0);
  const [renderedFps, setRenderedFps] = useState<number | null>(null);

  const discardCandidateFrame = useCallback(() => {
    const candidate = candidateFrameRef.current;
    candidateFrameRef.current = null;
    if (candidate && candidate !== displayedFrameRef.current) candidate.bitmap.release();
  }, []);

  const promotePaintedFrame = useCallback((frame: PreviewFrame) => {
    if (candidateFrameRef.current !== frame) return;
    const previous = displayedFrameRef.current;
    displayedFrameRef.current = frame;
    candidateFrameRef.current = null;
    if (previous && previous !== frame) previous.bitmap.release();
  }, []);

  useEffect(() => {
    if (!running) return undefined;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let rate: RateWindow = { count: 0, startMs: performance.now() };
    let due = performance.now();
    const period = targetFps;

    const pull = async () => {
      const started = due;
      try {
        const packet = await getFrame();
        const bitmap = await decodeJpeg(packet.jpeg);
        if (cancelled || !isFrameGenerationCurrent(frameGeneration) || !isPullGenerationCurrent(pullGeneration)) {
          bitmap.release();
          return;
        }
        const previous = candidateFrameRef.current;
        if (previous && previous !== displayedFrameRef.current) previous.bitmap.release();
        candidateFrameRef.current = { bitmap, evidenceId: packet.evidenceId, generation: frameGeneration };
        setPaintVersion((v) => v + 1);
        const counted = countRenderedFrame(rate, performance.now());
        rate = counted.window;
        if (counted.fps !== null) setRenderedFps(counted.fps);
      } catch (error) {
        if (cancelled) return;
        const message = pullFailureMessage(error);
        if (message !== null) onError(message);
      }
      if (!cancelled) {
        const next = schedulePull(period, started, performance.now());
        due = next.dueMs;
        timer = setTimeout(pull, next.delayMs);
      }
    };
    void pull();
    return () => {
      cancelled = true;
      if (timer !== null) clearTimeout(timer);
      setRenderedFps(null);
    };
  }, [running, targetFps, frameGeneration, pullGeneration, getFrame, onError, isFrameGenerationCurrent, isPullGenerationCurrent]);

  useEffect(
    () => () => {
      candidateFrameRef.current?.bitmap.release();
      if (displayedFrameRef.current !== candidateFrameRef.current) displayedFrameRef.current?.bitmap.release();
      candidateFrameRef.current = null;
      displayedFrameRef.current = null;
    },
    [],
  );

  return { candidateFrameRef, displayedFrameRef, discardCandidateFrame, paintVersion, promotePaintedFrame, renderedFps };
}
