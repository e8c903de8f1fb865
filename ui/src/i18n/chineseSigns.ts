// The signs of written Chinese, with its punctuation: lines of them break between any two signs
// unless the style sheet keeps their words whole, and a text holding one is Chinese, not English.
// One range for every rule that tells the two apart (the journeys read it from here too).
export const chineseSignRange = "\\u3000-\\u9fff";
export const chineseSign = new RegExp(`[${chineseSignRange}]`);
