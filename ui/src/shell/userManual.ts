// Where the User manual control opens the manual. The window asks the core, which hands the
// bundled page to the desktop's opener. A page served over HTTP may be shown by a browser on
// another machine than the core (a forwarded port), and a station without a desktop has no
// opener at all, so that page opens the manual its host serves, in a new tab.
const manualLanguages: readonly string[] = ["en", "zh-CN"];

// The served manual's page for the page's language (its cover where it has no such page), or
// null when the page is the window's own.
export function servedManualPath(protocol: string, locale: string): string | null {
  if (protocol !== "http:" && protocol !== "https:") return null;
  return manualLanguages.includes(locale) ? `/manual/${locale}.html` : "/manual/index.html";
}
