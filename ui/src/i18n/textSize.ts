// The operator's text size: one of three settings kept in local storage; anything else is "standard".
export type TextSize = "small" | "standard" | "large";
export const textSizeStorageKey = "kestrum.studio.ui-text-size";
export const textSizes: readonly { value: TextSize; label: string }[] = [
  { value: "small", label: "Small" },
  { value: "standard", label: "Standard" },
  { value: "large", label: "Large" },
];

export function parseTextSize(value: string | null | undefined): TextSize {
  return value === "small" || value === "standard" || value === "large" ? value : "standard";
}

export function readStoredTextSize(): TextSize {
  try {
    return parseTextSize(window.localStorage.getItem(textSizeStorageKey));
  } catch {
    return "standard";
  }
}

export function applyTextSize(size: TextSize): void {
  document.documentElement.setAttribute("data-ui-text-size", size);
}

export function storeTextSize(size: TextSize): void {
  try {
    window.localStorage.setItem(textSizeStorageKey, size);
  } catch {
    // A station whose storage is full or locked still shows the chosen size for this run.
  }
}
