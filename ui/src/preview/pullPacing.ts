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

// The next pull, timed from when this one was due rather than from when it started: each pull
// is due a period after the last one was due, and at once when a pull overran its period.
// Timed from each pull's start instead, every timer's lateness would add to the period: the
// loop would run below the target rate and skip a camera frame each time the lateness summed to
// a period. The due times stay at least a period apart, so the loop still never runs faster than
// the target rate; a pull slower than the period is followed at once, never by a burst.
export function schedulePull(targetFps: number, dueMs: number, nowMs: number): { delayMs: number; dueMs: number } {
  const delayMs = nextPullDelayMs(targetFps, nowMs - dueMs);
  return { delayMs, dueMs: nowMs + delayMs };
}
