// Picks the display locale from language tags in order of preference. Traditional Chinese tags
// are skipped, not mapped to Simplified; anything unmatched falls back to English.
import { localeTable } from "./messages";

export const localeStorageKey = "kestrum.studio.locale";

export function negotiateLocale(tags: readonly string[]): string {
  for (const raw of tags) {
    const tag = raw.replace(/_/g, "-").toLowerCase();
    const exact = localeTable.find((l) => l.tag.toLowerCase() === tag);
    if (exact) return exact.tag;
    const primary = tag.split("-")[0];
    if (
      primary === "zh" &&
      (tag.includes("hant") || tag.startsWith("zh-tw") || tag.startsWith("zh-hk") || tag.startsWith("zh-mo"))
    ) {
      continue;
    }
    const byLanguage = localeTable.find((l) => l.language === primary);
    if (byLanguage) return byLanguage.tag;
  }
  return "en";
}

export interface LocaleEnvironment {
  readStored(): string | null;
  preferredLanguages(): readonly string[];
}

export function startupLocale(env: LocaleEnvironment): string {
  let stored: string | null = null;
  try {
    stored = env.readStored();
  } catch {
    stored = null;
  }
  if (stored) return negotiateLocale([stored]);
  return negotiateLocale(env.preferredLanguages());
}

export function browserLocaleEnvironment(): LocaleEnvironment {
  return {
    readStored: () => window.localStorage.getItem(localeStorageKey),
    preferredLanguages: () => {
      const list = navigator.languages;
      if (list && list.length > 0) return list;
      return navigator.language ? [navigator.language] : [];
    },
  };
}
