// Starting `kestrum-studio` for the browser and window tests: a temporary HOME with every XDG
// folder inside it, the loopback host with its printed URL, the probe for served commands, and
// Debian's headless Chromium.
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { chromium } from "playwright-core";

export function programEnvironment(home, extra = {}) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local", "share"),
    XDG_STATE_HOME: join(home, ".local", "state"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    ...extra,
  };
}

// The loopback host on the given port (0: a free one). A restart on the same port keeps the
// page's origin, and with it the page's local storage.
export function startServe(program, env, port = 0) {
  const child = spawn(program, ["--serve", String(port)], { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const ended = new Promise((done) => child.once("exit", done));
  const stop = (signal) => {
    if (child.exitCode !== null || child.signalCode !== null) return ended;
    child.kill(signal);
    if (signal !== "SIGKILL") setTimeout(() => child.kill("SIGKILL"), 3000).unref();
    return ended;
  };
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`The program printed no URL within 20 s:\n${output}`)), 20000);
    const onData = (chunk) => {
      output += chunk.toString();
      const match = output.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=[A-Za-z0-9_-]+/);
      if (match) {
        clearTimeout(timer);
        resolvePromise({
          url: match[0],
          port: Number(match[1]),
          // What the program printed so far (the test switches say what they hold there).
          output: () => output,
          close: () => stop("SIGTERM"),
          kill: () => stop("SIGKILL"),
        });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`The program ended with status ${code} before serving:\n${output}`));
    });
  });
}

// A build whose command table does not serve a command yet answers with the shell's own failure
// (a plain JSON string) instead of a result or a command error record. Each probe is a command
// with well-formed arguments; the answer is a map from each unserved command to that failure.
export async function unservedCommands(url, probes) {
  const page = await fetch(url);
  const cookie = (page.headers.get("set-cookie") ?? "").split(";")[0];
  const missing = new Map();
  for (const [command, args] of probes) {
    const answer = await fetch(new URL(`/ipc/${command}`, url), {
      method: "POST",
      headers: { Cookie: cookie, "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
    const value = await answer.json().catch(() => null);
    if (answer.status !== 200 && typeof value === "string") missing.set(command, value);
  }
  return missing;
}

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

export function launchChromium(userDataDir) {
  return chromium.launchPersistentContext(userDataDir, {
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
}
