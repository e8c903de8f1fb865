// Limits a typed number into its range; a value that is not a finite number takes the lower bound,
// so an emptied field never sends NaN to the core.
export function limitTo(value: number, minimum: number, maximum: number): number {
  if (!Number.isFinite(value)) return minimum;
  return Math.min(maximum, Math.max(minimum, value));
}

export function limitToWhole(value: number, minimum: number, maximum: number): number {
  return limitTo(Number.isFinite(value) ? Math.round(value) : value, minimum, maximum);
}

// A number field whose typed value is limited into its range (and rounded when it counts whole
// things) before it is stored.
export interface LimitedField<K extends string> {
  key: K;
  label: string;
  min: number;
  max: number;
  step: number;
  whole: boolean;
}

export function limitField<K extends string>(field: LimitedField<K>, value: number): number {
  return field.whole ? limitToWhole(value, field.min, field.max) : limitTo(value, field.min, field.max);
}
