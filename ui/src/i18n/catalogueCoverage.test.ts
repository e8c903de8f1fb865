import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { MessageCatalogue } from "./catalogue";

// Every English text the page writes straight into a translation or a message line: a text the
// catalogue lacks would stay English in 简体中文.
const sinks = /\b(?:t|deferred|say|setMessage|setSnapshotMessage|setGlobalError)\(\s*"((?:[^"\\]|\\.)*)"/g;

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "testing" ? [] : sources(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith(".test.ts") ? [path] : [];
  });
}

describe("the catalogue", () => {
  it("holds every text the page sends to a translation or a message line", () => {
    const root = join(__dirname, "..");
    const missing = sources(root).flatMap((file) =>
      [...readFileSync(file, "utf8").matchAll(sinks)]
        .map((m) => JSON.parse(`"${m[1]}"`) as string)
        .filter((text) => /[A-Za-z]/.test(text) && !Object.prototype.hasOwnProperty.call(MessageCatalogue, text))
        .map((text) => `${file.slice(root.length + 1)}: ${text}`),
    );
    expect(missing).toEqual([]);
  });
});
