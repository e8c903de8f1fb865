// The real bundle in the real window: run under Xvfb and a private session bus (mk/ui.mk does
// that), the WebKitGTK window must boot the embedded page past its boot screen (the module script
// ran under the page's script hash, both status calls answered), take the keyboard, keep the
// chosen language in the web view's storage, boot again after a restart, open the inspect,
// measure and auto measure tabs from the keyboard without a page error, and give the focus back
// to "Load recipe…" when its native chooser is cancelled. It prints the hardware acceleration the
// window chose and the CPU that 10 s of the first screen's preview costs, not judged; with
// WINDOW_CPU_BOTH_WAYS=1 it measures WebKit's default acceleration too.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { programEnvironment, startServe, unservedCommands } from "./program.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const program = resolve(option("--program", "build/kestrum-studio"));
const artifacts = resolve(option("--artifacts", "build/e2e-artifacts"));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function fail(message) {
  console.log(`window test FAILED: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

function environment(home, report) {
  return programEnvironment(home, { KESTRUM_SMOKE_REPORT: report });
}

// The window keeps the XDG folders at their defaults under HOME: with XDG_CACHE_HOME set, the
// web view of this WebKitGTK paints nothing under Xvfb.
function windowEnvironment(home, report) {
  const env = { ...process.env, HOME: home, KESTRUM_SMOKE_REPORT: report };
  for (const name of ["XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"]) delete env[name];
  return env;
}

function reportLines(report) {
  return existsSync(report) ? readFileSync(report, "utf8").split("\n") : [];
}

async function waitForLine(report, predicate, what, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (reportLines(report).some(predicate)) return;
    await sleep(100);
  }
  fail(`${what} within ${timeoutMs / 1000} s; report:\n${reportLines(report).join("\n")}`);
}

// The loopback host answers the same command table; a build that does not serve the status
// commands cannot leave the boot screen in any host, which is reported before the window opens.
async function statusCommandsServed(home) {
  const server = await startServe(program, environment(home, join(home, "serve-report")));
  try {
    return (await unservedCommands(server.url, [["get_system_status", {}], ["get_camera_status", {}], ["get_preview_frame", {}]])).size === 0;
  } finally {
    await server.close();
  }
}

function startWindow(home, report, extraEnv = {}) {
  const env = { ...windowEnvironment(home, report), ...extraEnv };
  const child = spawn(program, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  return {
    child,
    stderr: () => stderr,
    stop: async () => {
      if (child.exitCode !== null) return child.exitCode;
      const ended = new Promise((r) => child.once("exit", (code) => r(code)));
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
      const code = await ended;
      clearTimeout(timer);
      return code;
    },
  };
}

function xdotool(...words) {
  const run = spawnSync("xdotool", words, { encoding: "utf8", timeout: 10000 });
  if (run.status !== 0) fail(`xdotool ${words.join(" ")} failed: ${run.stderr}`);
  return run.stdout.trim();
}

function screenshot(name) {
  const run = spawnSync("import", ["-window", "root", join(artifacts, name)], { timeout: 10000 });
  if (run.status !== 0) console.log(`(no screenshot ${name}: ImageMagick's import is not available)`);
}

// The running WebKit makes and removes its database's journal files (-shm, -wal) as it
// goes: a file listed here may be gone by the time it is looked at, and is then skipped.
function filesUnder(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true })
    .map((f) => join(folder, String(f)))
    .filter((f) => statSync(f, { throwIfNoEntry: false })?.isFile());
}

function readIfStillThere(file) {
  try {
    return readFileSync(file);
  } catch (error) {
    if (error.code === "ENOENT") return Buffer.alloc(0);
    throw error;
  }
}

function storageHolds(folder, text) {
  const needles = [Buffer.from(text, "utf8"), Buffer.from(text, "utf16le")];
  return filesUnder(folder).some((file) => {
    const bytes = readIfStillThere(file);
    return needles.some((n) => bytes.includes(n));
  });
}

async function bootWindow(home, report, label, extraEnv = {}) {
  const window = startWindow(home, report, extraEnv);
  try {
    await waitForLine(report, (l) => l.startsWith("loaded kestrum://localhost/"), `${label}: the page did not load`, 30000);
    await waitForLine(report, (l) => l === "ipc get_preview_frame", `${label}: the page did not leave its boot screen (no preview pull)`, 30000);
  } catch (error) {
    console.log(window.stderr().split("\n").slice(-30).join("\n"));
    await window.stop();
    throw error;
  }
  return window;
}

// The headings of the inspect, measure and auto measure tabs in the stored language (简体中文).
const tabHeadings = ["表面差异", "标定测量", "自动测量"];

// From the page's start the focus order is the language and text size selectors, then the rail:
// Camera, Inspect, Measure, Auto Measure. Each tab must show its heading without a page error.
async function openTabsByKeyboard(report) {
  const id = xdotool("search", "--sync", "--onlyvisible", "--name", "^KESTRUM Studio$").split("\n")[0];
  xdotool("windowfocus", "--sync", id);
  xdotool("key", "--clearmodifiers", "Tab", "Tab", "Tab");
  for (const [i, heading] of tabHeadings.entries()) {
    xdotool("key", "--clearmodifiers", "Tab", "Return");
    await waitForLine(report, (l) => l.startsWith(`page ${heading} errors`), `the tab headed ${heading} did not open`, 15000);
    await sleep(1000);
    screenshot(`window-tab-${i + 1}.png`);
  }
  const failed = reportLines(report).filter((l) => /^page .* errors [1-9]/.test(l));
  if (failed.length > 0) fail(`the page raised errors: ${failed.join("; ")}`);
}

// The CPU time (user and system) of a process and all its descendants, the web processes
// included, in clock ticks by process, from /proc.
function treeTicks(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue; // ended while the table was read
    }
    // The command name may hold spaces and brackets: the fields follow its last ")".
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parents.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
  }
  const tree = new Map([[root, ticks.get(root) ?? 0]]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.set(pid, ticks.get(pid));
        grew = true;
      }
    }
  }
  return tree;
}

// CPU seconds the program and its web processes spend over `seconds` of the first screen's
// preview; a process that started inside the span counts whole, one that ended is lost.
async function previewCpuSeconds(pid, seconds) {
  const clockTicks = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;
  const before = treeTicks(pid);
  await sleep(seconds * 1000);
  const after = treeTicks(pid);
  let spent = 0;
  for (const [member, ticks] of after) spent += ticks - (before.get(member) ?? 0);
  return { cpu: spent / clockTicks, processes: after.size };
}

// Starts a window on a fresh home, lets its preview run and prints what 10 s of it cost.
async function measurePreviewCpu(work, label, extraEnv = {}) {
  const home = join(work, `cpu-${label}`);
  mkdirSync(home);
  const report = join(home, "report");
  const window = await bootWindow(home, report, `${label} start`, extraEnv);
  try {
    await waitForLine(report, (l) => l.startsWith("acceleration "), `${label}: the window did not say its acceleration`, 5000);
    await sleep(2000); // the first frames decoded and painted
    // The stage's frame counter as last reported (every half second): the preview drew meanwhile.
    const framesDrawn = () => Number(reportLines(report).filter((l) => l.startsWith("frames ")).at(-1)?.slice(7) ?? NaN);
    const framesBefore = framesDrawn();
    const { cpu, processes } = await previewCpuSeconds(window.child.pid, 10);
    const frames = framesDrawn() - framesBefore;
    const chosen = reportLines(report).find((l) => l.startsWith("acceleration "));
    console.log(`window preview: ${cpu.toFixed(1)} CPU-seconds per 10 s over ${processes} processes, ` +
      `about ${Number.isNaN(frames) ? "?" : frames} frames drawn, ${chosen}`);
  } finally {
    await window.stop();
  }
}

// Tab until the report names `wanted` as the focused control, at most `presses` times.
async function tabTo(report, wanted, presses) {
  const focusLines = () => reportLines(report).filter((l) => l.startsWith("focus "));
  for (let i = 0; i <= presses; i += 1) {
    if (focusLines().at(-1) === wanted) return;
    if (i === presses) break;
    const seen = focusLines().length;
    xdotool("key", "--clearmodifiers", "Tab");
    const end = Date.now() + 1500;
    while (Date.now() < end && focusLines().length === seen) await sleep(50);
  }
  fail(`Tab did not reach "${wanted}"; the focus is on "${focusLines().at(-1)}"`);
}

// "Load recipe…" opens GTK's chooser, titled in the page's language; Escape cancels it, and the
// focus is back on the button once the window has it again (Xvfb has no window manager: the test
// gives the window its focus back as one would).
async function focusReturnsAfterChooser(report, windowId) {
  const loadRecipe = "focus button 加载配方…";
  await tabTo(report, "focus button 配方工作区", 2);
  xdotool("key", "--clearmodifiers", "Return");
  await waitForLine(report, (l) => l.startsWith("page 配方设置 errors"), "the recipe tab did not open", 15000);
  await tabTo(report, loadRecipe, 20);
  xdotool("key", "--clearmodifiers", "Return");
  await waitForLine(report, (l) => l === "ipc plugin:dialog|open", "Load recipe… did not open the chooser", 15000);
  const chooser = xdotool("search", "--sync", "--onlyvisible", "--name", "^加载配方文件$").split("\n")[0];
  await sleep(500);
  screenshot("window-chooser.png");
  xdotool("windowfocus", "--sync", chooser);
  xdotool("key", "--clearmodifiers", "Escape");
  const chooserShown = () => spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^加载配方文件$"]).status === 0;
  const end = Date.now() + 10000;
  while (Date.now() < end && chooserShown()) await sleep(100);
  if (chooserShown()) fail("Escape did not close the chooser within 10 s");
  xdotool("windowfocus", "--sync", windowId);
  await sleep(1500);
  const lines = reportLines(report);
  const focused = lines.filter((l) => l.startsWith("focus ")).at(-1);
  if (focused !== loadRecipe) {
    const since = lines.slice(lines.indexOf("ipc plugin:dialog|open")).filter((l) => l.startsWith("focus "));
    fail(`after the chooser was cancelled the focus is on "${focused}", not on Load recipe… (since it opened: ${since.join("; ")})`);
  }
}

async function main() {
  mkdirSync(artifacts, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), "kestrum-window-"));
  try {
    const probeHome = join(work, "probe");
    mkdirSync(probeHome);
    if (!(await statusCommandsServed(probeHome))) {
      fail(`${program} does not serve the status and preview commands`);
    }
    const home = join(work, "home");
    mkdirSync(home);
    const storage = join(home, ".local", "state");

    await measurePreviewCpu(work, "chosen");
    const first = await bootWindow(home, join(work, "report-1"), "first start");
    const id = xdotool("search", "--sync", "--onlyvisible", "--name", "^KESTRUM Studio$").split("\n")[0];
    xdotool("windowfocus", "--sync", id);
    // Space on the page toggles the preview: the keyboard reaches the page. (The report names
    // each command once, so only the first toggle shows; the second press resumes the preview.)
    const toggled = () => reportLines(join(work, "report-1")).includes("ipc set_preview_running");
    for (let attempt = 0; attempt < 6 && !toggled(); attempt += 1) {
      xdotool("key", "--clearmodifiers", "space");
      const end = Date.now() + 2000;
      while (Date.now() < end && !toggled()) await sleep(100);
    }
    if (!toggled()) fail("Space did not pause the preview");
    await sleep(1500);
    xdotool("key", "--clearmodifiers", "space");
    // The language selector is the first control of the page: choose the second entry.
    xdotool("key", "--clearmodifiers", "Tab", "Down");
    await sleep(1500);
    screenshot("window-first-start.png");
    const firstExit = await first.stop();
    if (firstExit !== 0) fail(`the window ended with status ${firstExit}`);
    if (!storageHolds(storage, "kestrum.studio.locale")) fail(`the chosen language is not in the web view's storage under ${storage}`);

    const second = await bootWindow(home, join(work, "report-2"), "restart");
    await sleep(1500);
    screenshot("window-restart.png");
    await openTabsByKeyboard(join(work, "report-2"));
    await focusReturnsAfterChooser(join(work, "report-2"), xdotool("search", "--sync", "--onlyvisible", "--name", "^KESTRUM Studio$").split("\n")[0]);
    const secondExit = await second.stop();
    if (secondExit !== 0) fail(`the restarted window ended with status ${secondExit}`);
    if (!storageHolds(storage, "zh-CN")) fail("the stored language did not survive the restart");
    if (process.env.WINDOW_CPU_BOTH_WAYS === "1") await measurePreviewCpu(work, "webkit-default", { KESTRUM_KEEP_WEBKIT_ACCELERATION: "1" });
    console.log("window test passed");
  } finally {
    // The web view's helper processes may still be writing their caches for a moment.
    rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  }
}

main().catch((error) => {
  if (!process.exitCode) console.log(`window test FAILED: ${error.message}`);
  process.exit(1);
});
