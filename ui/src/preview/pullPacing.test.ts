import { describe, expect, it } from "vitest";
import { countRenderedFrame, nextPullDelayMs, pullPeriodMs, schedulePull } from "./pullPacing";
import { pullFailureMessage } from "./usePreviewPullLoop";

describe("pull pacing", () => {
  it.each([
    [0, 0, 1000],
    [0.5, 0, 1000],
    [1, 0, 1000],
    [30, 0, 1000 / 30],
    [30, 50, 0],
    [30, 10, 1000 / 30 - 10],
    [10, 100, 0],
    [10, 99, 1],
  ])("targetFps %s with a pull of %s ms waits %s ms", (fps, duration, delay) => {
    expect(nextPullDelayMs(fps, duration)).toBeCloseTo(delay, 9);
  });

  it.each([
    ["on time, quick", 0, 5, 1000 / 40 - 5],
    ["a timer 3 ms late", 0, 3 + 5, 1000 / 40 - 8],
    ["a pull longer than the period", 0, 60, 0],
  ])("a pull due at 0 that was %s waits the rest of its period", (_, due, now, delay) => {
    const next = schedulePull(40, due, now);
    expect(next.delayMs).toBeCloseTo(delay, 9);
    expect(next.dueMs).toBeCloseTo(now + delay, 9);
  });

  it("due times stay a period apart however late the timers fire", () => {
    let due = 0;
    const dues = [];
    for (const lateness of [0, 4, 1, 7, 0]) {
      const next = schedulePull(40, due, due + lateness + 2);
      due = next.dueMs;
      dues.push(due);
    }
    expect(dues).toEqual([25, 50, 75, 100, 125]);
  });

  it("the period is 1000 / max(1, targetFps)", () => {
    expect(pullPeriodMs(0)).toBe(1000);
    expect(pullPeriodMs(25)).toBe(40);
  });

  it("the render rate is measured over windows of at least one second", () => {
    let window = { count: 0, startMs: 0 };
    const rates: (number | null)[] = [];
    for (const t of [100, 500, 999, 1250, 1400]) {
      const step = countRenderedFrame(window, t);
      window = step.window;
      rates.push(step.fps);
    }
    expect(rates).toEqual([null, null, null, (4 * 1000) / 1250, null]);
    expect(window).toEqual({ count: 1, startMs: 1250 });
  });
});

describe("pull failures", () => {
  it.each([
    [{ code: "camera_frame_pending", message: "No frame yet." }, null],
    [{ code: "preview_stopped", message: "Preview is stopped." }, null],
    [{ code: "camera_control_pending", message: "Wait for the camera control outcome." }, "Wait for the camera control outcome."],
    [new Error("The preview frame packet is truncated."), "The preview frame packet is truncated."],
    ["bad", "Unable to read the preview frame."],
    [{ code: "x" }, "Unable to read the preview frame."],
  ])("%j shows %s", (error, shown) => {
    expect(pullFailureMessage(error)).toBe(shown);
  });
});
