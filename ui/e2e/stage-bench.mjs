// The stage under load: its own fake camera of 1280 × 720 frames at 30 fps, 16 Width tools with
// Search ROIs, the results of "Run all" and one edge preview drawn over the live preview. An init
// script marks every decoded frame and every new image drawn on the canvas, and the long-task
// timeline is observed; the figures are frames drawn per second and the longest task.
//
// Usage: node stage-bench.mjs --program build/kestrum-studio [--seconds 10] [--check]
// --check (make test) asserts only that the 16 Search ROIs are on the stage and prints the
// figures without judging them; without it (make bench) the figures are judged against the target.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { benchGrid, writeBenchFrames } from "./fixtures.mjs";
import { canvasCount, connectFakeCamera, expect, openPage, openTab, setNumber, waitFor } from "./helpers.mjs";
import { launchChromium, programEnvironment, startServe } from "./program.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const program = resolve(option("--program", "build/kestrum-studio"));
const seconds = Number(option("--seconds", "10"));
const check = args.includes("--check");
const cameraFps = 30;
const targetShare = 0.98;

// Runs in the page before its own script: counts decodes and first draws of each decoded image.
// The core answers every pull with its latest frame, so a pull that came before the camera's next
// frame brings the same picture again under a new evidence id: such a repeat is decoded and drawn
// like any other, and is counted apart so that the figure is camera frames shown, not pulls.
function instrumentPage() {
  const decoded = new WeakSet();
  const repeats = new WeakSet();
  const drawn = new WeakSet();
  const counts = { decoded: 0, drawn: 0, repeatsDrawn: 0 };
  const longTasks = [];
  window.__stageBench = {
    counts,
    longTasks,
    reset() {
      counts.decoded = 0;
      counts.drawn = 0;
      counts.repeatsDrawn = 0;
      longTasks.length = 0;
    },
  };
  // Two pictures of different sizes differ; only pictures of one size are read and compared, so
  // that telling them apart costs the page next to nothing.
  let previous = null;
  const samePicture = async (a, b) => {
    if (a === null || a.size !== b.size) return false;
    const [x, y] = await Promise.all([a.arrayBuffer(), b.arrayBuffer()]).then((v) => v.map((u) => new Uint8Array(u)));
    for (let i = 0; i < x.length; i += 1) if (x[i] !== y[i]) return false;
    return true;
  };
  const decode = window.createImageBitmap.bind(window);
  window.createImageBitmap = async (...a) => {
    const picture = a[0] instanceof Blob ? a[0] : null;
    const repeat = picture !== null && (await samePicture(previous, picture));
    if (picture !== null) previous = picture;
    const bitmap = await decode(...a);
    decoded.add(bitmap);
    counts.decoded += 1;
    if (repeat) repeats.add(bitmap);
    return bitmap;
  };
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (image, ...rest) {
    if (decoded.has(image) && !drawn.has(image)) {
      drawn.add(image);
      if (repeats.has(image)) {
        counts.repeatsDrawn += 1;
      } else {
        counts.drawn += 1;
        performance.mark("stage-frame-drawn");
      }
    }
    return draw.call(this, image, ...rest);
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
}

// One Width tool per bar of the grid, its Search ROI holding both edges of its bar.
async function addWidthTools(page) {
  const g = benchGrid;
  for (let row = 0; row < g.rows; row += 1) {
    for (let column = 0; column < g.columns; column += 1) {
      await page.getByRole("button", { name: "+ Width", exact: true }).click();
      const editor = page.locator(".search-roi-coordinates");
      await setNumber(editor, "X (px)", column * g.cellWidth + 70);
      await setNumber(editor, "Y (px)", row * g.cellHeight + 60);
      await setNumber(editor, "WIDTH (px)", 180);
      await setNumber(editor, "HEIGHT (px)", 60);
      await editor.getByRole("button", { name: "Apply Search ROI coordinates" }).click();
    }
  }
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), "kestrum-stage-bench-"));
  const home = join(work, "home");
  mkdirSync(home);
  const camera = writeBenchFrames(join(work, "camera"));
  const env = programEnvironment(home, { XDG_PICTURES_DIR: join(home, "Pictures"), KESTRUM_CAMERA_BACKEND: `fake:${camera}` });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const server = await startServe(program, env);
  const context = await launchChromium(join(work, "chromium-profile"));
  try {
    await context.addInitScript(instrumentPage);
    const page = await context.newPage();
    await openPage(page, server.url);
    await connectFakeCamera(page);
    await openTab(page, "Auto Measure");
    await addWidthTools(page);
    await waitFor("16 Search ROIs on the stage", async () => (await canvasCount(page, "data-auto-search-roi-count")) === "16");
    await page.getByRole("button", { name: "Run all" }).click();
    await waitFor("the results of Run all", async () => /^\d+\/16 measured · /.test(await page.getByTestId("auto-message").innerText()), 60000);
    await page.locator(".auto-tool-list").getByRole("button", { name: /^Auto Measure 6\b/ }).click();
    await page.getByRole("button", { name: "Edge Preview" }).click();
    await page.getByTestId("auto-edge-preview").waitFor({ timeout: 30000 });

    await page.evaluate(() => window.__stageBench.reset());
    const started = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const { counts, longTasks } = await page.evaluate(() => window.__stageBench);
    const elapsed = (Date.now() - started) / 1000;
    const rois = await canvasCount(page, "data-auto-search-roi-count");
    expect(rois === "16", `the stage draws 16 Search ROIs (counted ${rois})`);

    const perSecond = counts.drawn / elapsed;
    const longest = longTasks.length > 0 ? Math.max(...longTasks) : 0;
    // The frame in flight at the end may be decoded and not yet drawn.
    const undrawn = Math.max(0, counts.decoded - counts.drawn - counts.repeatsDrawn - 1);
    console.log(
      `stage: ${counts.drawn} camera frames drawn in ${elapsed.toFixed(1)} s = ${perSecond.toFixed(2)} per second ` +
        `(camera ${cameraFps} fps, target ${(cameraFps * targetShare).toFixed(1)}); ` +
        `${counts.repeatsDrawn} repeats of the frame shown before also drawn; ` +
        `${counts.decoded} decoded, ${undrawn} decoded but not drawn; ` +
        `${longTasks.length} long tasks, longest ${longest.toFixed(0)} ms; 16 Search ROIs, Run all results and an edge preview drawn`,
    );
    if (!check) {
      const met = perSecond >= cameraFps * targetShare && undrawn === 0;
      console.log(met ? "stage: target met" : "stage: below target");
    }
  } finally {
    await context.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`stage benchmark failed: ${error.message}`);
  process.exit(1);
});
