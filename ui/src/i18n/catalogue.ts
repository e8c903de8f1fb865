// Simplified Chinese texts keyed by the exact English text the page writes or the core sends.
export const MessageCatalogue: Readonly<Record<string, string>> = {
  OK: "合格",
};
