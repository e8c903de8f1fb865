// Pacing of the preview pull: the pause after a pull is the period shortened by the pull's own
// duration, never below zero, so the loop never exceeds the target rate.
export function pullPeriodMs(targetFps: number): number {
  return 1000 / Math.max(1, targetFps);
}

export function nextPullDelayMs(targetFps: number, pullDurationMs: number): number {
  return Math.max(0, pullPeriodMs(targetFps) - pullDurationMs);
}

export interface RateWindow {
  count: number;
  startMs: number;
}

// Counts one decoded frame; answers the measured rate when a window of at least one second closed.
export function countRenderedFrame(window: RateWindow, nowMs: number): { window: RateWindow; fps: number | null } {
  const count = window.count + 1;
  const elapsed = nowMs - window.startMs;
  if (elapsed >= 1000) return { window: { count: 0, startMs: nowMs }, fps: (count * 1000) / elapsed };
  return { window: { count, startMs: window.startMs }, fps: null };
}

// The next pull, timed from when this one was due rather than from when its timer fired: a
// timer that fires late shortens the next pause, so that lateness does not pull the loop below
// its target rate. The due times stay a period apart, so the loop still never runs faster.
export function schedulePull(targetFps: number, dueMs: number, nowMs: number): { delayMs: number; dueMs: number } {
  const delayMs = nextPullDelayMs(targetFps, nowMs - dueMs);
  return { delayMs, dueMs: nowMs + delayMs };
}
