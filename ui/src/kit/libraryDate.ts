// When a library entry was last saved, short enough for one row of the recipe and project lists.

export function libraryDate(ms: number, locale: string): string {
  return new Date(ms).toLocaleString(locale, { month: "short", day: "2-digit", hour: "2-digit", minute: "2-digit" });
}
