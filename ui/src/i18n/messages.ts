// Message lookup: English text is the key, placeholders "{name}" are filled from values, and a
// message kept in state is translated only when shown. Refuses nothing: unknown texts stay English.
import { MessageCatalogue } from "./catalogue";
import { readCoreText } from "./coreText";

export type MessageValue = string | number | DeferredRecord;
export interface DeferredRecord {
  source: string;
  values: Record<string, MessageValue>;
  // A record's own word (a status, a mode) inside a line: shown as the record writes it where
  // the language has no word for it, else in the language's word, keyed by `source`.
  asWritten?: string;
}
export type DeferredMessage = string | DeferredRecord;

export interface LocaleEntry {
  tag: string;
  language: string;
  nativeName: string;
  messages: Readonly<Record<string, string>> | null;
}

export const localeTable: readonly LocaleEntry[] = [
  { tag: "en", language: "en", nativeName: "English", messages: null },
  { tag: "zh-CN", language: "zh", nativeName: "简体中文", messages: MessageCatalogue },
];

const placeholderPattern = /\{([A-Za-z0-9_]+)\}/g;

export function fillPlaceholders(text: string, values?: Record<string, string | number>): string {
  if (!values) return text;
  return text.replace(placeholderPattern, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

export function placeholderNames(text: string): string[] {
  return [...text.matchAll(placeholderPattern)].map((m) => m[1]).sort();
}

export function translateMessage(
  tag: string,
  text: string,
  values?: Record<string, string | number>,
): string {
  const entry = localeTable.find((l) => l.tag === tag) ?? localeTable[0];
  const messages = entry.messages;
  if (!messages) return fillPlaceholders(text, values);
  if (Object.prototype.hasOwnProperty.call(messages, text)) return fillPlaceholders(messages[text], values);
  // A text without values that is no key may be a core text written from one.
  if (!values || Object.keys(values).length === 0) {
    const read = readCoreText(text);
    if (read !== text) return showMessage(tag, read);
  }
  return fillPlaceholders(text, values);
}

export function deferred(source: string, values: Record<string, MessageValue>): DeferredRecord {
  return { source, values };
}

// A text the operator typed (a recipe's name) is shown as typed in every language: it travels as a
// value, never as a key, so a name that happens to be a catalogue text is not translated. The
// record is written out rather than made by `deferred`, whose sources are catalogue texts.
export function asTyped(text: string): DeferredRecord {
  return { source: "{text}", values: { text } };
}

// A record's status word ("not-started") as the catalogue keys it: upper case, a blank for each
// hyphen, the way the page shows it as a label.
export const statusKey = (status: string) => status.replace(/-/g, " ").toUpperCase();

export const statusMessage = (status: string): DeferredRecord => deferred(statusKey(status), {});

// A record's status word inside a sentence: looked up as the catalogue keys it; where the language
// has no word for it (English) the record's own text stays.
export function statusWord(tag: string, status: string): string {
  const key = statusKey(status);
  const shown = translateMessage(tag, key);
  return shown === key ? status : shown;
}

// The same word kept in a message, looked up only when the message is shown.
export function recordWord(status: string): DeferredRecord {
  return { source: statusKey(status), values: {}, asWritten: status };
}

export function showMessage(tag: string, message: DeferredMessage): string {
  if (typeof message === "string") return translateMessage(tag, message);
  if (message.asWritten !== undefined) return statusWord(tag, message.asWritten);
  const shown: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(message.values)) {
    shown[name] = typeof value === "object" && value !== null ? showMessage(tag, value) : value;
  }
  return translateMessage(tag, message.source, shown);
}

// A text shown inside another message stays a message of its own, translated when shown; a
// plain value (a path, a number) is written as it is.
export function nested(message: DeferredMessage): DeferredRecord {
  return typeof message === "string" ? deferred(message, {}) : message;
}

// Several messages shown as one line: each part is translated on its own, the separator is kept.
export function joinMessages(parts: readonly DeferredMessage[], separator: string): DeferredMessage {
  const values: Record<string, MessageValue> = {};
  parts.forEach((part, i) => (values[`part${i}`] = nested(part)));
  return deferred(parts.map((_, i) => `{part${i}}`).join(separator), values);
}
