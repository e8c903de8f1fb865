// The import check of the front end: the folders of ui/src are layers, and a file imports only
// its own folder and the folders below its layer. The panels share one layer and never import
// each other; what two of them need lives in the shared kit below them. Tests (*.test.ts,
// *.test.tsx) and testing/ may import any folder. Every breach is listed, not only the first.
//
//   node ui/scripts/check-import-layers.mjs [folder holding the layers, ui/src by default]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// Top to bottom. docs/architecture.md states the same order; change both together.
export const layers = [
  ["shell"],
  ["camera", "inspection", "measurement", "auto", "recipes", "projects", "run"],
  ["kit"],
  ["stage"],
  ["preview"],
  ["gateway"],
  ["i18n"],
];
const testSupport = "testing";
// Files of the source root itself: the entry that mounts the shell.
const entryFiles = ["main.tsx"];

const rankOf = new Map(layers.flatMap((folders, rank) => folders.map((folder) => [folder, rank])));
const isTest = (file) => /\.test\.tsx?$/.test(file);
const isScript = (file) => /\.(ts|tsx|mts|js|jsx|mjs)$/.test(file) && !file.endsWith(".d.ts");

// import … from "x", export … from "x", import "x" and import("x"); comments are dropped first
// so that an example in a comment is not taken for an import.
function importedSpecifiers(source) {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`\\])\/\/.*$/gm, "$1");
  const found = [];
  const patterns = [
    /^\s*(?:import|export)\b[^;"'`]*?\bfrom\s*["']([^"']+)["']/gm,
    /^\s*import\s*["']([^"']+)["']/gm,
    /\bimport\s*\(\s*["']([^"']+)["']\s*\)/g,
  ];
  for (const pattern of patterns) for (const match of code.matchAll(pattern)) found.push(match[1]);
  return found;
}

function listFiles(root) {
  const files = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push(path.relative(root, full).split(path.sep).join("/"));
    }
  };
  walk(root);
  return files.sort();
}

const folderOf = (file) => (file.includes("/") ? file.slice(0, file.indexOf("/")) : null);

function describeRank(folder) {
  return layers[rankOf.get(folder)].length > 1 ? "panels do not import each other" : `${folder} is a layer of its own`;
}

// The breaches of the tree at root, each "file: why".
export function checkImportLayers(root) {
  const breaches = [];
  const unknownFolders = new Set();
  for (const file of listFiles(root)) {
    if (!isScript(file)) continue;
    const folder = folderOf(file);
    if (folder === null) {
      if (!entryFiles.includes(file) && !isTest(file)) breaches.push(`${file}: not in a layer folder`);
    } else if (folder !== testSupport && !rankOf.has(folder)) {
      unknownFolders.add(folder);
      continue;
    }
    const free = folder === null || folder === testSupport || isTest(file);
    for (const specifier of importedSpecifiers(fs.readFileSync(path.join(root, file), "utf8"))) {
      if (specifier.startsWith("/")) {
        breaches.push(`${file}: imports "${specifier}" by an absolute path; import it relative to the file`);
        continue;
      }
      if (!specifier.startsWith(".")) continue; // a package
      const target = path.posix.normalize(path.posix.join(path.posix.dirname(file), specifier));
      if (target.startsWith("..")) {
        breaches.push(`${file}: imports "${specifier}", outside the source folder`);
        continue;
      }
      const targetFolder = folderOf(target);
      if (free || targetFolder === folder) continue;
      if (targetFolder === null) {
        breaches.push(`${file}: ${folder} may not import ${target} (the entry is above every layer)`);
      } else if (targetFolder === testSupport) {
        breaches.push(`${file}: ${folder} may not import ${target} (testing/ is for tests only)`);
      } else if (!rankOf.has(targetFolder)) {
        // The unknown folder is reported once, on its own.
      } else if (rankOf.get(targetFolder) === rankOf.get(folder)) {
        breaches.push(`${file}: ${folder} may not import ${target} (${describeRank(folder)})`);
      } else if (rankOf.get(targetFolder) < rankOf.get(folder)) {
        breaches.push(`${file}: ${folder} may not import ${target} (${targetFolder} is above ${folder})`);
      }
    }
  }
  for (const folder of [...unknownFolders].sort()) breaches.push(`${folder}: not a layer`);
  return breaches;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "src"));
  const breaches = checkImportLayers(root);
  if (breaches.length > 0) {
    console.error(`The front end's folders import against their order (${breaches.length}):`);
    for (const breach of breaches) console.error(`  ${breach}`);
    console.error(`Order, top to bottom: ${layers.map((folders) => folders.join(" | ")).join(" → ")}`);
    process.exit(1);
  }
  console.log(`import layers: ${root} holds the order`);
}
