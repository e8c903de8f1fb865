// Number texts shared by panels, dashboards and the stage: fixed decimals, and signed offsets.
export function fixed(value: unknown, digits: number, missing = "—"): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(digits) : missing;
}

// A "+" before values of 0 or more, as the ROI rows show local offsets.
export function signedFromZero(value: number): string {
  return value >= 0 ? `+${value}` : String(value);
}

// A "+" before positive values only, as the alignment metric shows the global offset.
export function signedPositive(value: number): string {
  return value > 0 ? `+${value}` : String(value);
}

export function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}
