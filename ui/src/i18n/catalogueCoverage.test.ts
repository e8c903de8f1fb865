import { describe, expect, it } from "vitest";
import { MessageCatalogue } from "./catalogue";

// Every English text the page writes straight into a translation or a message line: a text the
// catalogue lacks would stay English in 简体中文.
const sinks = /\b(?:t|deferred|say|setMessage|setSnapshotMessage|setGlobalError)\(\s*"((?:[^"\\]|\\.)*)"/g;
const sources = import.meta.glob(["../**/*.ts", "../**/*.tsx", "!../**/*.test.ts", "!../testing/**"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

describe("the catalogue", () => {
  it("holds every text the page sends to a translation or a message line", () => {
    expect(Object.keys(sources).length).toBeGreaterThan(50);
    const missing = Object.entries(sources).flatMap(([file, text]) =>
      [...text.matchAll(sinks)]
        .map((m) => JSON.parse(`"${m[1]}"`) as string)
        .filter((english) => /[A-Za-z]/.test(english) && !Object.prototype.hasOwnProperty.call(MessageCatalogue, english))
        .map((english) => `${file}: ${english}`),
    );
    expect(missing).toEqual([]);
  });
});
