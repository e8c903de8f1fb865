// What a rendered panel shows its reader (the text runs, and the titles, placeholders and
// accessible names), and which of those are texts the catalogue translates but that were left in
// English: a key shown whole, a sentence key inside a line that is otherwise Chinese, or a core
// text written from a key with placeholders. A core line no key holds as a whole is English whole.
import { MessageCatalogue } from "../i18n/catalogue";
import { chineseSign } from "../i18n/chineseSigns";
import { readCoreText } from "../i18n/coreText";
import { showMessage } from "../i18n/messages";

const entities: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: " " };
const decode = (text: string) =>
  text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name: string) => {
    if (name[0] === "#") return String.fromCodePoint(name[1] === "x" || name[1] === "X" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
    return entities[name] ?? whole;
  });

export function shownTexts(markup: string): string[] {
  const texts: string[] = [];
  for (const token of markup.split(/(<[^>]*>)/)) {
    if (token.startsWith("<")) {
      for (const m of token.matchAll(/\s(?:title|placeholder|aria-label)="([^"]*)"/g)) texts.push(decode(m[1]));
    } else {
      texts.push(decode(token));
    }
  }
  return texts.map((t) => t.trim()).filter((t) => t.length > 0);
}

// Keys whose Chinese is the English ("PDF", "ROI") can never be told apart, and are left out.
const translatedKeys = Object.entries(MessageCatalogue).filter(([key, value]) => key !== value && /[A-Za-z]/.test(key));
const sentenceKeys = translatedKeys
  .map(([key]) => key)
  .filter((key) => !key.includes("{") && key.split(" ").length >= 3);
const keySet = new Set(translatedKeys.map(([key]) => key));

export function englishLeft(texts: readonly string[]): string[] {
  return texts.filter((text) => {
    if (keySet.has(text)) return true;
    const read = readCoreText(text);
    if (read !== text && showMessage("zh-CN", read) !== text) return true;
    return chineseSign.test(text) && sentenceKeys.some((key) => text !== key && text.includes(key));
  });
}
