// Texts of automatic results as the auto tab shows them beside the value and quality lines: the
// edge preview lines, the indicator chips and the trust guidance. Core texts go through the catalogue when shown.
import type { AutoMeasurementEdgePreview, AutoMeasurementToolResult } from "../gateway/records";
import { deferred, joinMessages, statusMessage, type DeferredMessage } from "../i18n/messages";
import { repeatabilityRangeText } from "./autoResults";
import { translateAutoMeasurementMessage } from "../kit/translateAutoMeasurementMessage";

export interface ResultChip {
  text: DeferredMessage;
  state: string;
}

export function resultChips(result: AutoMeasurementToolResult): ResultChip[] {
  const d = result.diagnostics;
  const chip = (source: string, status: string, state = status): ResultChip => ({ text: deferred(source, { status: statusMessage(status) }), state });
  const chips = [
    chip("ROI {status}", d.roiQuality.status),
    chip("IMAGE {status}", d.imageQuality.status),
    chip("CONFIDENCE {status}", d.confidence.level, d.confidence.level === "check" ? "warning" : d.confidence.level),
    chip("TRUST {status}", d.trustworthiness.status),
  ];
  if (d.repeatability) chips.push(chip("REPEAT {status}", d.repeatability.quality));
  return chips;
}

export function repeatabilityLine(result: AutoMeasurementToolResult): DeferredMessage | null {
  const r = result.diagnostics.repeatability;
  if (!r) return null;
  return deferred("Repeatability {valid}/{requested} valid · {range}", {
    valid: r.validRuns,
    requested: r.runsRequested,
    range: repeatabilityRangeText(r),
  });
}

export function trustGuidance(result: AutoMeasurementToolResult): DeferredMessage {
  const t = result.diagnostics.trustworthiness;
  return joinMessages([deferred(t.mainIssue, {}), deferred(t.nextAction, {})], " · ");
}

export function edgePreviewLines(p: AutoMeasurementEdgePreview): DeferredMessage[] {
  return [
    joinMessages([deferred("EDGE PREVIEW", {}), statusMessage(p.status)], " · "),
    deferred("{roi} · {direction} · {polarity} · threshold {threshold}", {
      roi: p.roiName,
      direction: statusMessage(p.direction),
      polarity: statusMessage(p.polarity),
      threshold: p.threshold,
    }),
    p.usesPairPreview
      ? deferred("A {a} pts · B {b} pts · quality {quality}", { a: p.edgePointCountA, b: p.edgePointCountB, quality: statusMessage(p.edgeQuality) })
      : deferred("{count} candidate pts", { count: p.edgePointCount }),
    translateAutoMeasurementMessage(p.message),
  ];
}
