// The page's style sheet read as its rules outside any media query, for tests of the sizes it
// sets: the font size a selector is given, worked out for each text-size setting from the
// tokens the setting sets, the way the browser works out max(minimum, nominal × scale).
import type { TextSize } from "../i18n/textSize";

interface Rule {
  selectors: string[];
  declarations: Map<string, string>;
}

function topLevelRules(css: string): Rule[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const rules: Rule[] = [];
  let i = 0;
  while (i < text.length) {
    const open = text.indexOf("{", i);
    if (open < 0) break;
    const head = text.slice(i, open).trim();
    let depth = 1;
    let close = open + 1;
    for (; close < text.length && depth > 0; close += 1) {
      if (text[close] === "{") depth += 1;
      else if (text[close] === "}") depth -= 1;
    }
    if (!head.startsWith("@")) {
      const declarations = new Map<string, string>();
      for (const part of text.slice(open + 1, close - 1).split(";")) {
        const colon = part.indexOf(":");
        if (colon > 0) declarations.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
      }
      rules.push({ selectors: head.split(",").map((s) => s.trim().replace(/\s+/g, " ")), declarations });
    }
    i = close;
  }
  return rules;
}

const px = (value: string) => {
  const m = /^(-?[\d.]+)px$/.exec(value.trim());
  if (!m) throw new Error(`not a pixel size: ${value}`);
  return Number(m[1]);
};

// The last declaration of `property` the sheet gives exactly `selector`, or null.
function declared(rules: Rule[], selector: string, property: string): string | null {
  let value: string | null = null;
  for (const rule of rules) if (rule.selectors.includes(selector) && rule.declarations.has(property)) value = rule.declarations.get(property)!;
  return value;
}

export function fontSizeAt(css: string, selector: string, size: TextSize): number | null {
  const rules = topLevelRules(css);
  const token = (name: string) => {
    const value = declared(rules, `:root[data-ui-text-size="${size}"]`, name) ?? declared(rules, ":root", name);
    if (value === null) throw new Error(`no ${name} for ${size}`);
    return Number(value.replace("px", ""));
  };
  const value = declared(rules, selector, "font-size");
  if (value === null) return null;
  const scaled = /^max\(var\(--ui-font-minimum\), calc\(([\d.]+)px \* var\(--ui-font-scale\)\)\)$/.exec(value);
  if (scaled) return Math.max(token("--ui-font-minimum"), Number(scaled[1]) * token("--ui-font-scale"));
  return px(value);
}
