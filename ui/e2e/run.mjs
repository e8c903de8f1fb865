// End-to-end journeys of the page in headless Chromium against `kestrum-studio --serve` with the
// fake camera (or, with --mock, against the stand-in server). Each journey ends with a screenshot
// kept in the artifacts folder; any failed expectation ends the run with status 1.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { browserJpegFrames, writePpmFrames } from "./fixtures.mjs";
import { startMockServer } from "./mock-server.mjs";
import { programEnvironment, startServe, unservedCommands } from "./program.mjs";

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

function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("Chromium was not found on PATH.");
}

function startProgram(programPath, home, cameraFolder) {
  const env = programEnvironment(home, { XDG_PICTURES_DIR: join(home, "Pictures"), KESTRUM_CAMERA_BACKEND: `fake:${cameraFolder}` });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return startServe(programPath, env);
}

function expect(condition, what) {
  if (!condition) throw new Error(`Expectation failed: ${what}`);
}

async function waitFor(what, probe, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`Timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

const frameCounter = async (page) => Number(await page.getByTestId("frame-counter").innerText());

const journeys = {
  async boot({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    const version = await page.locator(".statusbar-right").innerText();
    expect(version.includes("v1.0.4"), `status bar shows v1.0.4 (got "${version}")`);
    const first = await waitFor("a first painted frame", async () => (await frameCounter(page)) > 0 && frameCounter(page));
    await waitFor("the frame counter to rise", async () => (await frameCounter(page)) > first);
    await page.locator(".stage canvas").click({ position: { x: 30, y: 30 } }).catch(() => {});
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("PAUSED").waitFor();
    const paused = await frameCounter(page);
    await page.waitForTimeout(1500);
    expect((await frameCounter(page)) === paused, "the frame counter stays while paused");
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("LIVE", { exact: true }).waitFor();
    await waitFor("frames after resuming", async () => (await frameCounter(page)) > paused);
  },

  async language({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByLabel("Language").selectOption("zh-CN");
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    expect((await page.locator("html").getAttribute("lang")) === "zh-CN", "the document language is zh-CN");
    const heading = await page.locator(".workspace-heading h1").innerText();
    expect(heading !== "Camera Setup", `the heading is translated (got "${heading}")`);
    await page.reload();
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    await page.getByLabel("文字大小").selectOption("large");
    expect((await page.locator("html").getAttribute("data-ui-text-size")) === "large", "the text size attribute is large");
    const railWidth = await page.locator(".rail").evaluate((el) => el.getBoundingClientRect().width);
    expect(Math.round(railWidth) === 232, `the rail widens to 232px (got ${railWidth})`);
    await page.reload();
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    expect((await page.locator("html").getAttribute("data-ui-text-size")) === "large", "the text size survives a reload");
  },

  async camera({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Discover" }).click();
    await page.getByTestId("camera-detail").getByText(/Cameras ready: 1/).waitFor();
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByTestId("camera-detail").getByText(/^Connected · /).waitFor({ timeout: 20000 });
    await page.locator(".camera-state.running").waitFor();
    await page.locator(".topbar .status-online").getByText(/./).waitFor();
    await page.getByRole("button", { name: "Image post-processing controls" }).click();

    const brightness = page.locator("#camera-control-software-brightness");
    await brightness.fill("25");
    await brightness.locator("xpath=..").getByRole("button", { name: "Apply" }).click();
    const controlDialog = page.getByRole("dialog", { name: "Apply camera control?" });
    await controlDialog.waitFor();
    await controlDialog.getByRole("button", { name: "Apply control" }).click();
    await page.getByTestId("camera-detail").getByText(/set to 25/).waitFor();

    const mirror = page.locator("#camera-control-software-mirror");
    await waitFor("the mirror control to unlock", async () => !(await mirror.isDisabled()));
    await mirror.selectOption("1");
    await mirror.locator("xpath=..").getByRole("button", { name: "Apply" }).click();
    const orientationDialog = page.getByRole("dialog", { name: "Change image orientation?" });
    await orientationDialog.waitFor();
    await orientationDialog.getByRole("button", { name: "Change orientation" }).click();
    await page.getByTestId("camera-detail").getByText(/^Image orientation changed/).waitFor();
    await waitFor("frames after the control change", async () => (await page.locator(".live-indicator.is-live").count()) > 0);
    await page.screenshot({ path: join(artifacts, "camera-connected.png") });

    await page.getByRole("button", { name: "Return to synthetic source" }).click();
    await page.getByTestId("camera-detail").getByText("Synthetic source active.").waitFor({ timeout: 15000 });
    await page.locator(".camera-state").getByText("SYNTHETIC").waitFor();
  },

  async stage({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Inspect workspace" }).click();
    const canvas = page.locator(".stage canvas");
    await waitFor("a painted frame", async () => (await frameCounter(page)) > 0);
    const box = await canvas.boundingBox();
    const drag = async (x1, y1, x2, y2) => {
      await page.mouse.move(box.x + x1, box.y + y1);
      await page.mouse.down();
      await page.mouse.move(box.x + x2, box.y + y2, { steps: 4 });
      await page.mouse.up();
    };
    const count = (name) => canvas.getAttribute(name);
    await drag(200, 150, 400, 300);
    await waitFor("a drag on the inspect stage to add an ROI", async () => (await count("data-inspection-roi-count")) === "1");
    await drag(500, 150, 502, 300);
    await page.waitForTimeout(300);
    expect((await count("data-inspection-roi-count")) === "1", "a drag narrower than 8 frame pixels adds none");
    await page.getByRole("button", { name: "Measure workspace", exact: true }).click();
    await page.mouse.click(box.x + 300, box.y + 200);
    await page.mouse.click(box.x + 500, box.y + 260);
    await waitFor("two clicks to place two points", async () => (await count("data-pending-measurement-point-count")) === "2");
    await page.keyboard.press("Escape");
    await waitFor("Escape to drop the pending points", async () => (await count("data-pending-measurement-point-count")) === "0");
  },

  async snapshot({ page, url, home }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    const save = page.getByRole("button", { name: "Save frame" });
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("PAUSED").waitFor();
    // While paused no resumed live frame is ready, so the frame cannot be saved.
    expect(await save.isDisabled(), "Save frame is disabled while no resumed frame is on screen");
    await page.locator("body").press("Space");
    await waitFor("Save frame to enable once a resumed frame is painted", async () => !(await save.isDisabled()));
    await save.click();
    const message = await waitFor("the snapshot receipt", async () => {
      const text = await page.locator(".snapshot-message").innerText();
      return text.startsWith("Saved ") && text;
    });
    if (home) {
      // "Saved {filename} · {path}": the file named by the receipt must exist on disk.
      const path = message.slice(message.indexOf(" · ") + 3).trim();
      expect(existsSync(path), `the snapshot file ${path} exists`);
      expect(path.startsWith(home), `the snapshot is written under the temporary HOME (${path})`);
    }
  },
};

// What each journey calls, probed with well-formed arguments before the journeys run.
const probes = {
  get_system_status: {},
  get_camera_status: {},
  get_preview_frame: {},
  set_preview_running: { running: true },
  initialize_camera_access: {},
  list_cameras: {},
  list_camera_formats: { cameraId: "probe" },
  start_camera: { request: { cameraId: "probe", width: 640, height: 480, fps: 30, sourceFormat: "MJPEG" } },
  list_camera_controls: {},
  set_camera_control: { update: { id: "software:probe", value: 0 } },
  use_synthetic_source: {},
  update_rois_for_frame_size: { request: { rois: [], previousFrameSize: null, newFrameSize: { width: 1280, height: 720 } } },
  save_snapshot: {},
};
const bootCommands = ["get_system_status", "get_camera_status", "get_preview_frame", "set_preview_running"];
const journeyNeeds = {
  boot: bootCommands,
  language: bootCommands,
  camera: [...bootCommands, "initialize_camera_access", "list_cameras", "list_camera_formats", "start_camera",
    "list_camera_controls", "set_camera_control", "use_synthetic_source", "update_rois_for_frame_size"],
  stage: bootCommands,
  snapshot: [...bootCommands, "save_snapshot"],
};

async function main() {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), "kestrum-e2e-"));
  const home = join(work, "home");
  mkdirSync(home, { recursive: true });
  const cameraFolder = writePpmFrames(join(work, "camera"));
  const userDataDir = join(work, "chromium-profile");
  mkdirSync(userDataDir);
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    // A loaded CI machine can take a while to start the browser.
    timeout: 120000,
    viewport: { width: 1440, height: 900 },
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  let failures = 0;
  // Each journey gets a fresh program (or stand-in), so that one journey's camera state cannot
  // leak into the next; the temporary HOME stays, as it would between two starts of a station.
  const start = givenUrl
    ? async () => ({ url: givenUrl, close: async () => {} })
    : useMock
      ? async () => startMockServer({ distDir: join(here, "..", "dist"), frames })
      : async () => startProgram(resolve(program), home, cameraFolder);
  let frames = [];
  try {
    let missing = new Map();
    if (useMock) {
      frames = await browserJpegFrames(context);
    } else if (!givenUrl) {
      if (!program) throw new Error("Give --program <path to kestrum-studio> or --mock.");
      const probe = await start();
      try {
        missing = await unservedCommands(probe.url, Object.entries(probes));
      } finally {
        await probe.close();
      }
    }
    for (const [name, journey] of Object.entries(journeys)) {
      if (only && only !== name) continue;
      const unserved = journeyNeeds[name].filter((command) => missing.has(command));
      if (unserved.length > 0) {
        failures += 1;
        const answers = unserved.map((command) => `${command} (${missing.get(command)})`).join(", ");
        console.log(`FAIL ${name}: ${program} does not serve ${answers}`);
        continue;
      }
      const server = await start();
      const page = await context.newPage();
      const problems = [];
      page.on("pageerror", (e) => problems.push(e.message));
      const started = Date.now();
      try {
        await journey({ page, url: server.url, home: useMock || givenUrl ? null : home });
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
