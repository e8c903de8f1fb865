// Cases for the front end's import check: each plants a small tree and runs the check over it,
// which must pass, or fail naming the breach. A check that quietly stopped seeing imports (a
// pattern gone wrong, a folder not walked) would pass every tree; these keep it honest.
//
//   node ui/scripts/check-import-layers-cases.mjs
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { checkImportLayers } from "./check-import-layers.mjs";

// expect: "PASS", or a text one of the breaches must hold.
const cases = [
  ["panel_uses_kit", { "auto/a.ts": 'import { x } from "../kit/x";' }, "PASS"],
  ["shell_uses_all", { "shell/a.tsx": 'import { a } from "../run/a";\nimport { b } from "../i18n/b";' }, "PASS"],
  ["own_folder", { "run/sub/a.ts": 'import { b } from "../b";\nimport { c } from "./c";' }, "PASS"],
  ["package", { "i18n/a.ts": 'import { useState } from "react";' }, "PASS"],
  ["stage_uses_preview", { "stage/a.ts": 'import { pull } from "../preview/pull";' }, "PASS"],
  ["test_uses_any", { "gateway/a.test.ts": 'import { AppShell } from "../shell/AppShell";' }, "PASS"],
  ["testing_uses_any", { "testing/h.ts": 'import { s } from "../recipes/s";\nimport { t } from "../shell/t";' }, "PASS"],
  ["entry_uses_shell", { "main.tsx": 'import { AppShell } from "./shell/AppShell";\nimport "./styles.css";' }, "PASS"],
  ["import_in_comment", { "kit/a.ts": '// as in: import { a } from "../shell/a";\nexport const a = 1;' }, "PASS"],
  ["upward", { "kit/a.ts": 'import { b } from "../shell/b";' }, "kit/a.ts: kit may not import shell/b (shell is above kit)"],
  ["gateway_up_to_kit", { "gateway/r.ts": 'import type { R } from "../kit/defaults";' }, "gateway may not import kit/defaults (kit is above gateway)"],
  ["preview_up_to_stage", { "preview/p.ts": 'import { g } from "../stage/g";' }, "preview may not import stage/g"],
  ["i18n_uses_nothing", { "i18n/a.ts": 'import { r } from "../gateway/r";' }, "i18n may not import gateway/r"],
  ["panel_to_panel", { "projects/p.tsx": 'import { d } from "../recipes/RecipePanel";' }, "projects may not import recipes/RecipePanel (panels do not import each other)"],
  ["panel_to_shell", { "camera/c.ts": 'import { s } from "../shell/s";' }, "camera may not import shell/s (shell is above camera)"],
  ["multiline_type_import", { "kit/a.ts": 'import type {\n  A,\n  B,\n} from "../auto/a";' }, "kit may not import auto/a"],
  ["re_export", { "stage/a.ts": 'export { fixed } from "../kit/format";' }, "stage may not import kit/format"],
  ["side_effect_import", { "gateway/a.ts": 'import "../shell/boot";' }, "gateway may not import shell/boot"],
  ["dynamic_import", { "kit/a.ts": 'const m = await import("../run/m");' }, "kit may not import run/m"],
  ["deep_file", { "auto/x/y/a.ts": 'import { m } from "../../../measurement/m";' }, "auto/x/y/a.ts: auto may not import measurement/m"],
  ["tsx_file", { "run/A.tsx": 'import { P } from "../projects/P";' }, "run may not import projects/P"],
  ["testing_from_code", { "kit/a.ts": 'import { h } from "../testing/h";' }, "kit may not import testing/h (testing/ is for tests only)"],
  ["entry_from_code", { "shell/a.ts": 'import { x } from "../main";' }, "shell may not import main (the entry is above every layer)"],
  ["outside_source", { "kit/a.ts": 'import { v } from "../../vite.config";' }, 'kit/a.ts: imports "../../vite.config", outside the source folder'],
  ["absolute_path", { "kit/a.ts": 'import { v } from "/src/shell/a";' }, 'imports "/src/shell/a" by an absolute path'],
  ["unknown_folder", { "widgets/a.ts": "" }, "widgets: not a layer"],
  ["stray_root_file", { "helpers.ts": "" }, "helpers.ts: not in a layer folder"],
];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "import-layer-cases-"));
const failures = [];
try {
  for (const [name, files, expect] of cases) {
    const root = path.join(scratch, name);
    // Every tree holds a well-formed file too, so that a check which stops at the first file fails.
    const tree = { "i18n/messages.ts": "export const m = 1;\n", ...files };
    for (const [file, content] of Object.entries(tree)) {
      fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
      fs.writeFileSync(path.join(root, file), `${content}\n`);
    }
    const breaches = checkImportLayers(root);
    if (expect === "PASS") {
      if (breaches.length > 0) failures.push(`${name}: expected to pass, refused: ${breaches.join("; ")}`);
    } else if (breaches.length === 0) {
      failures.push(`${name}: expected "${expect}", passed`);
    } else if (!breaches.some((breach) => breach.includes(expect))) {
      failures.push(`${name}: expected "${expect}", got: ${breaches.join("; ")}`);
    }
  }
  // Every breach of a tree is listed, not only the first.
  const root = path.join(scratch, "all_listed");
  fs.mkdirSync(path.join(root, "kit"), { recursive: true });
  fs.mkdirSync(path.join(root, "run"), { recursive: true });
  fs.writeFileSync(path.join(root, "kit/a.ts"), 'import { b } from "../shell/b";\nimport { c } from "../run/c";\n');
  fs.writeFileSync(path.join(root, "run/c.ts"), 'import { d } from "../recipes/d";\n');
  const listed = checkImportLayers(root).length;
  if (listed !== 3) failures.push(`all_listed: expected 3 breaches, listed ${listed}`);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}

if (failures.length > 0) {
  console.error(`The import check misjudged:\n  ${failures.join("\n  ")}`);
  process.exit(1);
}
console.log(`import layer cases: ${cases.length + 1} held`);
