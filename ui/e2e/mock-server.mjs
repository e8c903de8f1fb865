// A stand-in for `kestrum-studio --serve` while the page is developed: serves dist/ and answers
// /ipc/<command> with canned records. Frames are JPEGs handed in by the caller (made by the browser).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { randomBytes } from "node:crypto";

const types = { ".html": "text/html", ".css": "text/css", ".js": "text/javascript" };

export function startMockServer({ distDir, frames, port = 0 }) {
  const token = randomBytes(8).toString("hex");
  const state = {
    previewRunning: true,
    source: "synthetic",
    controls: [
      { id: "software:brightness", name: "Software Brightness", scope: "software", valueKind: "float", value: 0, minimum: -100, maximum: 100, step: 1, bounded: true, readOnly: false, readOnlyReason: null, automatic: false, allowedValues: [] },
      { id: "software:mirror", name: "Horizontal mirror (left/right)", scope: "software", valueKind: "boolean", value: 0, minimum: 0, maximum: 1, step: 1, bounded: true, readOnly: false, readOnlyReason: null, automatic: false, allowedValues: [] },
      { id: "software:flip", name: "Vertical flip (up/down)", scope: "software", valueKind: "boolean", value: 0, minimum: 0, maximum: 1, step: 1, bounded: true, readOnly: false, readOnlyReason: null, automatic: false, allowedValues: [] },
    ],
    counter: 0,
    snapshots: 0,
  };
  const idle = () => ({ lifecycle: "idle", activeCamera: null, requestedSize: null, negotiatedSize: null, requestedFps: null, negotiatedFps: null, sourceFormat: null, measuredFps: null, lastError: null });
  const running = () => ({ lifecycle: "running", activeCamera: { id: "fake-0", name: "Fake camera", backend: "fake" }, requestedSize: { width: 640, height: 480 }, negotiatedSize: { width: 640, height: 480 }, requestedFps: 30, negotiatedFps: 30, sourceFormat: "MJPEG", measuredFps: 29.7, lastError: null });
  const status = () => (state.source === "native-camera" ? running() : idle());
  const size = () => (state.source === "native-camera" ? { w: 640, h: 480 } : { w: 1280, h: 720 });
  const fail = (code, message) => ({ status: 400, body: { code, message, recoverable: true } });

  const commands = {
    get_system_status: () => ({ appVersion: "1.0.4", frameSource: state.source, frameWidth: size().w, frameHeight: size().h, targetFps: 30 }),
    get_camera_status: status,
    set_preview_running: ({ running: r }) => ((state.previewRunning = r), { running: r }),
    initialize_camera_access: () => true,
    list_cameras: () => [{ id: "fake-0", name: "Fake camera" }],
    list_camera_formats: () => [
      { width: 640, height: 480, fps: 30, sourceFormat: "MJPEG" },
      { width: 640, height: 480, fps: 30, sourceFormat: "YUYV" },
    ],
    start_camera: () => ((state.source = "native-camera"), running()),
    stop_camera: () => ((state.source = "synthetic"), idle()),
    use_synthetic_source: () => ((state.source = "synthetic"), idle()),
    list_camera_controls: () => state.controls,
    set_camera_control: ({ update }) => {
      const c = state.controls.find((x) => x.id === update.id);
      if (!c) return fail("camera_control_unsupported", "The camera control is not supported.");
      c.value = update.value;
      return c;
    },
    update_rois_for_frame_size: ({ request }) => ({ rois: request.rois, frameSizeChanged: false, clampedRoiIds: [], removedRoiIds: [], message: "" }),
    save_snapshot: () => ({ filename: `snapshot_${++state.snapshots}.jpg`, path: `/tmp/Pictures/KESTRUM Studio/snapshot_${state.snapshots}.jpg` }),
    open_user_manual: () => null,
    get_batch_workspace: () => ({ activeBatch: null, lastBatch: null, recentBatches: [] }),
  };

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname.startsWith("/ipc/")) {
      const name = decodeURIComponent(url.pathname.slice(5));
      let body = "";
      for await (const chunk of req) body += chunk;
      if (name === "get_preview_frame") {
        if (!state.previewRunning) return send(res, 400, "application/json", JSON.stringify({ code: "preview_stopped", message: "Preview is stopped. Start it before requesting a frame.", recoverable: true }));
        state.counter += 1;
        const jpeg = frames[state.counter % frames.length];
        const id = randomBytes(16).toString("hex");
        return send(res, 200, "application/octet-stream", Buffer.concat([Buffer.from("KSTRPF01" + id, "ascii"), jpeg]));
      }
      const handler = commands[name];
      if (!handler) return send(res, 400, "application/json", JSON.stringify(`Unknown command ${name}`));
      const out = handler(body ? JSON.parse(body) : {});
      if (out && out.status === 400) return send(res, 400, "application/json", JSON.stringify(out.body));
      return send(res, 200, "application/json", JSON.stringify(out ?? null));
    }
    const path = url.pathname === "/" ? "/index.html" : url.pathname;
    try {
      const data = await readFile(join(distDir, normalize(path).replace(/^(\.\.[/\\])+/, "")));
      send(res, 200, types[extname(path)] ?? "application/octet-stream", data);
    } catch {
      send(res, 200, "text/html", await readFile(join(distDir, "index.html")));
    }
  });
  return new Promise((resolve) => {
    server.listen(port, "127.0.0.1", () => {
      const { port: bound } = server.address();
      resolve({ url: `http://127.0.0.1:${bound}/?token=${token}`, close: () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      }), state });
    });
  });
}

function send(res, status, type, body) {
  res.writeHead(status, { "Content-Type": type });
  res.end(body);
}
