// A manual result's figures in one line, for the measure tab's list and board and the run station.
import type { ManualMeasurementResult } from "../gateway/records";
import { fixed } from "../i18n/format";

export function manualMetricsText(result: ManualMeasurementResult): string {
  const m = result.metrics;
  switch (m.type) {
    case "line":
      return `${fixed(m.lengthMillimeters, 2)} mm · ${fixed(m.pixelDistance, 2)} px`;
    case "rectangle":
      return `${fixed(m.widthMillimeters, 2)} × ${fixed(m.heightMillimeters, 2)} mm · ${fixed(m.areaMillimetersSquared, 2)} mm²`;
    case "angle":
      return `${fixed(m.angleDegrees, 1)}°`;
    case "circle":
      return `D ${fixed(m.diameterMillimeters, 2)} mm · R ${fixed(m.radiusMillimeters, 2)} mm · A ${fixed(m.areaMillimetersSquared, 2)} mm²`;
    case "polygon":
      return `P ${fixed(m.perimeterMillimeters, 2)} mm · A ${fixed(m.areaMillimetersSquared, 2)} mm²`;
  }
}
