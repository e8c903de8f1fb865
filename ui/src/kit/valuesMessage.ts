// The value and quality lines of an automatic result, read on the auto tab, the measurement board
// and the run station alike.
import type { AutoMeasurementToolResult, AutoMeasurementValue } from "../gateway/records";
import { deferred, joinMessages, nested, statusMessage, type DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";
import { translateAutoMeasurementMessage } from "./translateAutoMeasurementMessage";

export function valuesMessage(values: readonly AutoMeasurementValue[], digits: number): DeferredMessage {
  return joinMessages(
    values.map((v) => deferred("{label} {value} {unit}", { label: deferred(v.label, {}), value: fixed(v.value, digits), unit: v.unit })),
    " · ",
  );
}

// The values, or the tool's own message when it measured nothing.
export function resultValuesMessage(result: AutoMeasurementToolResult): DeferredMessage {
  return result.values.length > 0 ? valuesMessage(result.values, 3) : translateAutoMeasurementMessage(result.message);
}

export function qualityLine(result: AutoMeasurementToolResult): DeferredMessage {
  return deferred("Quality {quality} · {score}% · {message}", {
    quality: statusMessage(result.quality.level),
    score: fixed(result.quality.score * 100, 0),
    message: nested(translateAutoMeasurementMessage(result.quality.message)),
  });
}
