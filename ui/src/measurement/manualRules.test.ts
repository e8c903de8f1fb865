import { describe, expect, it } from "vitest";
import type { ManualMeasurementDefinition, ManualMeasurementResult } from "../gateway/records";
import { coordinatePointsValid, defaultCoordinatePoints, knownDistanceApplied, limitKnownDistance, newDefinition, restorationFailureText } from "./manualRules";
import { manualMetricsText } from "../kit/manualMetricsText";

const line = { type: "line" as const, point1: { x: 0, y: 0 }, point2: { x: 5, y: 0 } };
const defined = (id: string): ManualMeasurementDefinition => ({ id, label: id, geometry: line });

describe("a new measurement definition", () => {
  it.each([
    [[], "line", "measurement-1", "Line 1"],
    [["measurement-1", "measurement-3"], "circle", "measurement-2", "Circle 2"],
    [["measurement-1"], "calibration", "measurement-2", "Calibration 2"],
  ] as const)("beside %j with the %s tool is %s named %s", (ids, tool, id, label) => {
    expect(newDefinition(ids.map(defined), tool, line)).toMatchObject({ id, label });
  });
});

describe("the metrics text of a result", () => {
  const result = (metrics: ManualMeasurementResult["metrics"]) => ({ metrics }) as ManualMeasurementResult;
  it.each([
    [{ type: "line", lengthMillimeters: 20, pixelDistance: 200.456 }, "20.00 mm · 200.46 px"],
    [
      { type: "rectangle", widthPixels: 1, heightPixels: 1, areaPixelsSquared: 1, widthMillimeters: 1.234, heightMillimeters: 2, areaMillimetersSquared: 2.468 },
      "1.23 × 2.00 mm · 2.47 mm²",
    ],
    [{ type: "angle", angleDegrees: 89.96 }, "90.0°"],
    [
      { type: "circle", centerX: 1, centerY: 1, radiusPixels: 1, radiusMillimeters: 1.5, diameterMillimeters: 3, circumferenceMillimeters: 9.42, areaMillimetersSquared: 7.07 },
      "D 3.00 mm · R 1.50 mm · A 7.07 mm²",
    ],
    [{ type: "polygon", pointCount: 3, perimeterPixels: 1, areaPixelsSquared: 1, perimeterMillimeters: 12, areaMillimetersSquared: 6 }, "P 12.00 mm · A 6.00 mm²"],
  ] as const)("%j reads %s", (metrics, expected) => {
    expect(manualMetricsText(result(metrics as ManualMeasurementResult["metrics"]))).toBe(expected);
  });
});

describe("a saved measurement that cannot be restored", () => {
  it.each([
    ["measurement_calibration_required", "Calibration does not match this measurement. Recalibrate and reload the setup."],
    ["invalid_measurement_geometry", "Saved measurement geometry is invalid. Redraw this measurement."],
    ["measurement_point_out_of_bounds", "Saved measurement geometry is invalid. Redraw this measurement."],
    ["evidence_not_found", "This measurement could not be evaluated on the current frame. Capture a fresh frame and reload the setup."],
    [null, "This measurement could not be evaluated on the current frame. Capture a fresh frame and reload the setup."],
  ])("with code %s shows its reason", (code, text) => {
    expect(restorationFailureText(code)).toBe(text);
  });
});

describe("the known distance", () => {
  it.each([
    [150, 150],
    [0, 0.000001],
    [-4, 0.000001],
    [Number.NaN, 0.000001],
    [Number.POSITIVE_INFINITY, 0.000001],
    [5e6, 1000000],
  ])("typed as %s is stored as %s", (typed, stored) => {
    expect(limitKnownDistance(typed)).toBe(stored);
  });
  it("counts as applied only within the double-precision epsilon", () => {
    expect(knownDistanceApplied(0.1 + 0.2, 0.3)).toBe(true);
    expect(knownDistanceApplied(20.000001, 20)).toBe(false);
  });
});

describe("the coordinate form", () => {
  const frame = { width: 640, height: 480 };
  it.each([
    ["calibration", [{ x: 160, y: 120 }, { x: 480, y: 120 }]],
    ["polygon", [{ x: 160, y: 120 }, { x: 480, y: 120 }, { x: 320, y: 360 }]],
    ["rectangle", []],
  ] as const)("starts the %s tool at %j", (tool, points) => {
    expect(defaultCoordinatePoints(tool, frame)).toEqual(points);
  });
  it.each([
    [[{ x: 639, y: 479 }], true],
    [[{ x: 640, y: 0 }], false],
    [[{ x: 0, y: -1 }], false],
    [[{ x: 1.5, y: 2 }], false],
  ])("with points %j is valid: %s", (points, valid) => {
    expect(coordinatePointsValid(points, frame)).toBe(valid);
  });
});
