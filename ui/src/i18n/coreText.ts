// The core writes its texts out in full, counts and names already inside the sentence. Such a
// text is read back into the catalogue text it was made from and its values, so the display
// language applies to it as to the page's own texts. Only a whole text is read: one the catalogue
// does not hold, whole or as a key with placeholders, stays exactly as it came, because a line
// translated where its parts happen to be known would read half in one language and half in the
// other.
import { MessageCatalogue } from "./catalogue";
import type { DeferredMessage, DeferredRecord, MessageValue } from "./messages";

interface KeyPattern {
  key: string;
  pattern: RegExp;
  names: string[];
  literal: number;
}

const placeholder = /\{([A-Za-z0-9_]+)\}/g;
// Counts are whole numbers: "Candidate points found: 2.5." was not written from a count.
const countName = /(?:^c|C)ount$|^(?:total|measured|valid|requested|passed|failed)$/;
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const has = (text: string) => Object.prototype.hasOwnProperty.call(MessageCatalogue, text);

// Keys whose placeholders meet with only signs between them ("{label} {value} {unit}",
// "{summary} {firstLabel}: …") would split any text anywhere; a key takes part only when its own
// words pin every value down. Those texts have readers of their own where the page shows them.
function patternOf(key: string): KeyPattern | null {
  const literalText = key.replace(placeholder, "");
  if (literalText.length === key.length || !/[A-Za-z]{3,}/.test(literalText) || /\}[^A-Za-z]*\{/.test(key)) return null;
  const names: string[] = [];
  const source = key
    .split(/(\{[A-Za-z0-9_]+\})/)
    .map((part) => {
      const name = /^\{([A-Za-z0-9_]+)\}$/.exec(part)?.[1];
      if (name === undefined) return escapeRegExp(part);
      const earlier = names.indexOf(name);
      if (earlier >= 0) return `\\${earlier + 1}`;
      names.push(name);
      return countName.test(name) ? "(\\d+)" : "(.+?)";
    })
    .join("");
  return { key, pattern: new RegExp(`^${source}$`, "s"), names, literal: literalText.length };
}

let patterns: KeyPattern[] | null = null;
function keyPatterns(): KeyPattern[] {
  // The most specific key first, so that a long sentence is not taken by a short ending.
  patterns ??= Object.keys(MessageCatalogue)
    .map(patternOf)
    .filter((p): p is KeyPattern => p !== null)
    .sort((a, b) => b.literal - a.literal);
  return patterns;
}

const record = (source: string, values: Record<string, MessageValue>): DeferredRecord => ({ source, values });
const cache = new Map<string, DeferredMessage>();
const cacheLimit = 4000;

function valueOf(text: string, depth: number): MessageValue {
  if (has(text)) return record(text, {});
  return depth < 2 ? readText(text, depth + 1) : text;
}

function readText(text: string, depth: number): DeferredMessage {
  if (has(text)) return text;
  for (const p of keyPatterns()) {
    const match = p.pattern.exec(text);
    if (!match) continue;
    const values: Record<string, MessageValue> = {};
    p.names.forEach((name, i) => (values[name] = valueOf(match[i + 1], depth)));
    return record(p.key, values);
  }
  return text;
}

// The catalogue text and values a core text was written from, or the text itself.
export function readCoreText(text: string): DeferredMessage {
  const known = cache.get(text);
  if (known !== undefined) return known;
  const read = readText(text, 0);
  if (cache.size >= cacheLimit) cache.clear();
  cache.set(text, read);
  return read;
}
