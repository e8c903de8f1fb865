// End-to-end journeys of the page in headless Chromium against `kestrum-studio --serve` with the
// fake camera (or, with --mock, against the stand-in server). Each journey takes a screenshot at
// its named steps and at its end, kept in the artifacts folder; any failed expectation ends the
// run with status 1. A journey needing a command the program does not serve fails, except one
// marked pending: written ahead of its commands, it waits (and says so) until they are served.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { browserJpegFrames, writeAlternatingFrames, writePpmFrames } from "./fixtures.mjs";
import { accessJourneys } from "./journeys/access.mjs";
import { autoJourneys } from "./journeys/auto.mjs";
import { dayJourneys } from "./journeys/day.mjs";
import { documentJourneys } from "./journeys/documents.mjs";
import { inspectJourneys } from "./journeys/inspect.mjs";
import { keyboardJourneys } from "./journeys/keyboard.mjs";
import { layoutJourneys } from "./journeys/layout.mjs";
import { measureJourneys } from "./journeys/measure.mjs";
import { reportJourneys } from "./journeys/reports.mjs";
import { shellJourneys } from "./journeys/shell.mjs";
import { workflowJourneys } from "./journeys/workflow.mjs";
import { startMockServer } from "./mock-server.mjs";
import { commandProbes } from "./probes.mjs";
import { launchChromium, programEnvironment, startServe, unservedCommands } from "./program.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const program = option("--program", null);
const useMock = args.includes("--mock");
// A server already running (for example a program started by hand) instead of starting one.
const givenUrl = option("--url", null);
const artifacts = resolve(option("--artifacts", join(here, "..", "..", "build", "e2e-artifacts")));
const only = option("--only", null);

function startProgram(programPath, home, cameraFolder, binFolder, extraEnv = {}, port = 0) {
  const env = programEnvironment(home, {
    XDG_PICTURES_DIR: join(home, "Pictures"),
    KESTRUM_CAMERA_BACKEND: `fake:${cameraFolder}`,
    PATH: `${binFolder}:${process.env.PATH}`,
    ...extraEnv,
  });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return startServe(programPath, env, port);
}

// A desktop opener that only records what it was asked to open, first on the program's PATH.
function writeRecordingOpener(binFolder, log) {
  mkdirSync(binFolder, { recursive: true });
  const opener = join(binFolder, "xdg-open");
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${log}'\n`);
  chmodSync(opener, 0o755);
}

const bootCommands = ["get_system_status", "get_camera_status", "get_preview_frame", "set_preview_running"];
const shellNeeds = {
  boot: bootCommands,
  language: bootCommands,
  camera: [...bootCommands, "initialize_camera_access", "list_cameras", "list_camera_formats", "start_camera",
    "list_camera_controls", "set_camera_control", "use_synthetic_source", "update_rois_for_frame_size"],
  stage: bootCommands,
  snapshot: [...bootCommands, "save_snapshot"],
};

const journeys = {
  ...Object.fromEntries(Object.entries(shellJourneys).map(([name, run]) => [name, { run, needs: shellNeeds[name] }])),
  ...inspectJourneys,
  ...measureJourneys,
  ...autoJourneys,
  ...accessJourneys,
  ...keyboardJourneys,
  ...documentJourneys,
  ...workflowJourneys,
  ...reportJourneys,
  ...layoutJourneys,
  ...dayJourneys,
};

// The fake camera's folder of frames, by the name a journey asks for.
const cameraFolders = { moving: writePpmFrames, alternating: writeAlternatingFrames };

async function main() {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), "kestrum-e2e-"));
  // Each journey has its own HOME, so that one journey's saved recipes, runs and batches are not
  // another's starting point.
  const homeOf = (name) => {
    const folder = join(work, `home-${name}`);
    mkdirSync(folder, { recursive: true });
    return folder;
  };
  const binFolder = join(work, "bin");
  const openLog = join(work, "xdg-open.log");
  writeRecordingOpener(binFolder, openLog);
  const cameraFolder = (kind) => {
    const folder = join(work, `camera-${kind}`);
    return existsSync(folder) ? folder : cameraFolders[kind](folder);
  };
  const userDataDir = join(work, "chromium-profile");
  mkdirSync(userDataDir);
  const context = await launchChromium(userDataDir);
  let failures = 0;
  // Each journey gets a fresh program (or stand-in) in its own HOME, so that one journey's camera
  // state and saved files cannot leak into the next.
  const start = givenUrl
    ? async () => ({ url: givenUrl, close: async () => {} })
    : useMock
      ? async () => startMockServer({ distDir: join(here, "..", "dist"), frames })
      : async (camera = "moving", home = homeOf("probe"), env = {}, port = 0) =>
          startProgram(resolve(program), home, cameraFolder(camera), binFolder, env, port);
  let frames = [];
  try {
    let missing = new Map();
    if (useMock) {
      frames = await browserJpegFrames(context);
    } else if (!givenUrl) {
      if (!program) throw new Error("Give --program <path to kestrum-studio> or --mock.");
      const probe = await start();
      try {
        missing = await unservedCommands(probe.url, Object.entries(commandProbes));
      } finally {
        await probe.close();
      }
    }
    for (const [name, journey] of Object.entries(journeys)) {
      if (only && only !== name) continue;
      // The stand-in answers the shell's commands only.
      if (useMock && !(name in shellJourneys)) continue;
      const unserved = journey.needs.filter((command) => missing.has(command));
      if (unserved.length > 0) {
        const answers = unserved.map((command) => `${command} (${missing.get(command)})`).join(", ");
        // A journey written ahead of the commands it needs waits for them; any other fails.
        if (journey.pending) {
          console.log(`wait ${name}: needs ${unserved.join(", ")}`);
        } else {
          failures += 1;
          console.log(`FAIL ${name}: ${program} does not serve ${answers}`);
        }
        continue;
      }
      const home = homeOf(name);
      // A journey's test switches may name files in its own HOME.
      const journeyEnv = typeof journey.env === "function" ? journey.env(home) : (journey.env ?? {});
      let server = await start(journey.camera, home, journeyEnv);
      // A journey that stops the program (SIGKILL for a crash) starts it again in the same HOME
      // and on the same port, so that the page keeps its origin and local storage.
      const programControl = {
        output: () => server.output?.() ?? "",
        // A SIGKILL that leaves the program down, until a restart starts it again.
        kill: () => server.kill(),
        async restart({ kill = false, env = journeyEnv } = {}) {
          const port = server.port;
          await (kill ? server.kill() : server.close());
          server = await start(journey.camera, home, env, port);
          return server.url;
        },
      };
      const page = await context.newPage();
      const problems = [];
      page.on("pageerror", (e) => problems.push(e.message));
      const started = Date.now();
      const step = (label) => page.screenshot({ path: join(artifacts, `${name}-${label}.png`) });
      try {
        await journey.run({ page, url: server.url, home: useMock || givenUrl ? null : home, openLog, step, context, program: programControl });
        if (problems.length > 0) throw new Error(`page errors: ${problems.join("; ")}`);
        console.log(`ok   ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        failures += 1;
        console.log(`FAIL ${name}: ${error.message}`);
      } finally {
        await page.screenshot({ path: join(artifacts, `${name}.png`) }).catch(() => {});
        // Each journey starts from the default language and text size.
        await page.evaluate(() => window.localStorage.clear()).catch(() => {});
        await page.close();
        await server.close();
      }
    }
  } finally {
    await context.close();
    rmSync(work, { recursive: true, force: true });
  }
  console.log(`screenshots in ${artifacts}`);
  if (failures > 0) {
    console.log(`${failures} journey(s) failed`);
    process.exit(1);
  }
}

// A journey that hangs (a browser or program that stops answering) must not hold CI.
setTimeout(() => {
  console.log("test-e2e: the journeys did not finish within 8 minutes");
  process.exit(1);
}, 8 * 60 * 1000).unref();

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
