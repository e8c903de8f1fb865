import { describe, expect, it } from "vitest";
import type { CameraStatus } from "../gateway/records";
import { cameraControl } from "../testing/records";
import {
  cameraFormatKey,
  controlModeText,
  controlValueText,
  defaultFormat,
  enumerationLabel,
  formatChangePending,
  isApplicableValue,
  isFixedControl,
  previousCameraRequest,
} from "./cameraRules";

const control = cameraControl;

describe("camera formats", () => {
  it("keys a format without spaces", () => {
    expect(cameraFormatKey({ width: 1280, height: 720, fps: 30, sourceFormat: "MJPEG" })).toBe("1280x720@30:MJPEG");
  });

  it.each([
    ["prefers 1280 × 720 at 30", [{ width: 640, height: 480, fps: 30, sourceFormat: "YUYV" }, { width: 1280, height: 720, fps: 30, sourceFormat: "MJPEG" }], "1280x720@30:MJPEG"],
    ["else the first listed", [{ width: 1920, height: 1080, fps: 30, sourceFormat: "MJPEG" }, { width: 1280, height: 720, fps: 60, sourceFormat: "MJPEG" }], "1920x1080@30:MJPEG"],
  ])("%s", (_name, formats, key) => {
    expect(cameraFormatKey(defaultFormat(formats)!)).toBe(key);
  });

  it("no formats, no default", () => {
    expect(defaultFormat([])).toBeNull();
  });
});

describe("camera controls", () => {
  it.each([
    ["an enumeration with one value", control({ valueKind: "enumeration", allowedValues: [1] }), true],
    ["an enumeration with two values", control({ valueKind: "enumeration", allowedValues: [0, 1] }), false],
    ["minimum equal to maximum", control({ minimum: 5, maximum: 5 }), true],
    ["a missing bound", control({ maximum: null }), true],
    ["an infinite bound", control({ maximum: Infinity }), true],
    ["unbounded without limits", control({ bounded: false, minimum: null, maximum: null }), false],
    ["a normal range", control({}), false],
  ])("%s is fixed: %s", (_name, c, fixed) => {
    expect(isFixedControl(c)).toBe(fixed);
  });

  it.each([
    [control({ valueKind: "boolean" }), 0.5, "On"],
    [control({ valueKind: "boolean" }), 0.49, "Off"],
    [control({ valueKind: "float" }), 1.005, "1.00"],
    [control({ valueKind: "integer" }), 2.6, "3"],
  ])("value text of %j at %s is %s", (c, v, text) => {
    expect(controlValueText(c, v)).toBe(text);
  });

  it("mode text: read-only, fixed, automatic, adjustable", () => {
    expect(controlModeText(control({ readOnly: true }))).toBe("LOCKED");
    expect(controlModeText(control({ minimum: 1, maximum: 1 }))).toBe("FIXED MODE");
    expect(controlModeText(control({ automatic: true }))).toBe("AUTO");
    expect(controlModeText(control({}))).toBe("ADJUSTABLE");
  });

  it("names the known enumeration values only", () => {
    expect(enumerationLabel("exposure", 3)).toBe("Custom");
    expect(enumerationLabel("focus", 2)).toBe("Continuous Auto");
    expect(enumerationLabel("focus", 3)).toBe("3");
    expect(enumerationLabel("gain-mode", 0)).toBe("0");
  });

  it.each([
    [control({ valueKind: "boolean", minimum: 0, maximum: 1 }), 2, false],
    [control({ valueKind: "boolean", minimum: 0, maximum: 1 }), 1, true],
    [control({}), Number.NaN, false],
    [control({}), 101, false],
    [control({}), -100, true],
    [control({ bounded: false, minimum: null, maximum: null }), 1e9, true],
  ])("%j accepts %s: %s", (c, v, ok) => {
    expect(isApplicableValue(c, v)).toBe(ok);
  });
});

describe("reconnecting", () => {
  const status: CameraStatus = {
    lifecycle: "running",
    activeCamera: { id: "cam", name: "Cam", backend: "v4l2" },
    requestedSize: { width: 1280, height: 720 },
    negotiatedSize: { width: 640, height: 480 },
    requestedFps: 30,
    negotiatedFps: 25,
    sourceFormat: "YUYV",
    measuredFps: 24.9,
    lastError: null,
  };

  it("the previous request uses the negotiated values, else the requested ones", () => {
    expect(previousCameraRequest(status)).toEqual({ cameraId: "cam", width: 640, height: 480, fps: 25, sourceFormat: "YUYV" });
    expect(previousCameraRequest({ ...status, negotiatedSize: null, negotiatedFps: null })).toEqual({
      cameraId: "cam",
      width: 1280,
      height: 720,
      fps: 30,
      sourceFormat: "YUYV",
    });
    expect(previousCameraRequest({ ...status, sourceFormat: null })).toBeNull();
    expect(previousCameraRequest({ ...status, activeCamera: null })).toBeNull();
  });

  it("a format change is pending when camera or format differ from the status", () => {
    const same = { width: 640, height: 480, fps: 25, sourceFormat: "YUYV" };
    expect(formatChangePending(status, "cam", same)).toBe(false);
    expect(formatChangePending(status, "cam", { ...same, fps: 30 })).toBe(true);
    expect(formatChangePending(status, "other", same)).toBe(true);
    expect(formatChangePending({ ...status, activeCamera: null }, "cam", same)).toBe(false);
  });
});
