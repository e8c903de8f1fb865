import { describe, expect, it } from "vitest";
import { translateMessage } from "../i18n/messages";
import { createCommandGateway, type FileDialogOptions } from "./commandGateway";
import { createInvokeCommand, type FetchLike, type InvokeCommand } from "./invokeCommand";
import type { AutoMeasurementExportRequest } from "./records";

interface Answer {
  status: number;
  type: string;
  body: string | Uint8Array;
}

function fakeFetch(answer: (url: string, body: string) => Answer) {
  const calls: { url: string; method: string; body: unknown }[] = [];
  const fetchImpl: FetchLike = async (url, init) => {
    calls.push({ url, method: init.method, body: init.body });
    const a = answer(url, init.body as string);
    const bytes = typeof a.body === "string" ? new TextEncoder().encode(a.body) : a.body;
    return {
      status: a.status,
      ok: a.status >= 200 && a.status < 300,
      headers: { get: (name: string) => (name.toLowerCase() === "content-type" ? a.type : null) },
      text: async () => new TextDecoder().decode(bytes),
      arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer,
    };
  };
  return { fetchImpl, calls };
}

describe("invokeCommand", () => {
  it("posts the arguments as JSON text to /ipc/<command> on the page's own origin", async () => {
    const { fetchImpl, calls } = fakeFetch(() => ({ status: 200, type: "application/json", body: '{"running":false}' }));
    for (const page of ["kestrum://localhost/", "http://127.0.0.1:4321/?token=abc"]) {
      const invoke = createInvokeCommand(fetchImpl, () => page);
      expect(await invoke("set_preview_running", { running: false })).toEqual({ running: false });
    }
    expect(calls.map((c) => c.url)).toEqual([
      "kestrum://localhost/ipc/set_preview_running",
      "http://127.0.0.1:4321/ipc/set_preview_running",
    ]);
    for (const call of calls) {
      expect(call.method).toBe("POST");
      expect(typeof call.body).toBe("string");
      expect(JSON.parse(call.body as string)).toEqual({ running: false });
    }
  });

  it.each([
    ["application/json", '{"a":1}', { a: 1 }],
    ["application/json; charset=utf-8", "[1,2]", [1, 2]],
    ["application/json", "null", null],
  ])("decodes %s as JSON", async (type, body, expected) => {
    const { fetchImpl } = fakeFetch(() => ({ status: 200, type, body }));
    expect(await createInvokeCommand(fetchImpl, () => "http://127.0.0.1:1/")("x", {})).toEqual(expected);
  });

  it("decodes application/octet-stream as an ArrayBuffer", async () => {
    const { fetchImpl } = fakeFetch(() => ({ status: 200, type: "application/octet-stream", body: new Uint8Array([1, 2, 3]) }));
    const value = await createInvokeCommand(fetchImpl, () => "http://127.0.0.1:1/")("get_preview_frame", {});
    expect(value).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(value as ArrayBuffer)]).toEqual([1, 2, 3]);
  });

  it.each([
    ["JSON text", 200, '{"running":true}', { running: true }],
    ["a JSON error value", 400, '{"code":"preview_stopped","message":"m","recoverable":true}', { code: "preview_stopped", message: "m", recoverable: true }],
    ["plain text", 500, "asset not found", "asset not found"],
  ])("an answer without a media type (custom scheme) decodes %s", async (_name, status, body, expected) => {
    const { fetchImpl } = fakeFetch(() => ({ status, type: "", body }));
    const run = createInvokeCommand(fetchImpl, () => "kestrum://localhost/")("x", {});
    if (status === 200) expect(await run).toEqual(expected);
    else await expect(run).rejects.toEqual(expected);
  });

  it("an answer without a media type whose bytes are not UTF-8 stays binary", async () => {
    const packet = new Uint8Array([...new TextEncoder().encode("KSTRPF01" + "a".repeat(32)), 0xff, 0xd8, 0xff]);
    const { fetchImpl } = fakeFetch(() => ({ status: 200, type: "", body: packet }));
    const value = await createInvokeCommand(fetchImpl, () => "kestrum://localhost/")("get_preview_frame", {});
    expect(value).toBeInstanceOf(ArrayBuffer);
    expect((value as ArrayBuffer).byteLength).toBe(43);
  });

  it.each([
    ["a command error record", "application/json", '{"code":"preview_stopped","message":"Preview is stopped.","recoverable":true}', { code: "preview_stopped", message: "Preview is stopped.", recoverable: true }],
    ["a JSON string from the shell", "application/json", '"invalid arguments"', "invalid arguments"],
    ["a plain text", "text/plain", "Forbidden", "Forbidden"],
  ])("status 400 rejects with %s", async (_name, type, body, expected) => {
    const { fetchImpl } = fakeFetch(() => ({ status: 400, type, body }));
    await expect(createInvokeCommand(fetchImpl, () => "http://127.0.0.1:1/")("x", {})).rejects.toEqual(expected);
  });
});

describe("command gateway", () => {
  function recordingGateway(results: Record<string, unknown>) {
    const calls: [string, Record<string, unknown>][] = [];
    const gateway = createCommandGateway(async (command, args) => {
      calls.push([command, args]);
      return results[command] ?? null;
    });
    return { gateway, calls };
  }

  it("sends positional parameters as named camelCase arguments", async () => {
    const { gateway, calls } = recordingGateway({});
    await gateway.listCameraFormats("cam-1");
    await gateway.setCameraControl({ id: "software:mirror", value: 1 });
    await gateway.getCalibrationQuality(null, { width: 1280, height: 720 });
    await gateway.openReportOutput("job", "r-1");
    const exportRequest = { recipeName: "r", frameSource: "Synthetic camera", result: { runId: "x" } } as unknown as AutoMeasurementExportRequest;
    await gateway.exportAutoMeasurement(exportRequest, "csv");
    await gateway.openBatchRunOutput("b-1", "run-1");
    await gateway.getWorkflowOverview({ recipeId: "r" }, true);
    await gateway.getSystemStatus();
    expect(calls).toEqual([
      ["list_camera_formats", { cameraId: "cam-1" }],
      ["set_camera_control", { update: { id: "software:mirror", value: 1 } }],
      ["get_calibration_quality", { calibration: null, currentFrameSize: { width: 1280, height: 720 } }],
      ["open_report_output", { reportKind: "job", reportId: "r-1" }],
      ["export_auto_measurement", { request: exportRequest, format: "csv" }],
      ["open_batch_run_output", { batchId: "b-1", runId: "run-1" }],
      ["get_workflow_overview", { recipe: { recipeId: "r" }, latestResultIsStale: true }],
      ["get_system_status", {}],
    ]);
  });

  it("a cancelled file dialog ends the import with null and no import command", async () => {
    const { gateway, calls } = recordingGateway({ recipe_file_picker_root: "/data/recipes", "plugin:dialog|open": null });
    expect(await gateway.importRecipeFile()).toBeNull();
    expect(calls.map((c) => c[0])).toEqual(["recipe_file_picker_root", "plugin:dialog|open"]);
    expect(calls[1][1]).toEqual({
      options: {
        title: "Load recipe file",
        multiple: false,
        directory: false,
        defaultPath: "/data/recipes",
        filters: [{ name: "KESTRUM Recipe", extensions: ["json"] }],
      },
    });
    expect(Object.isFrozen(calls[1][1].options)).toBe(true);
  });

  it("the chooser's title and filter name are given in the page's language", async () => {
    const invoke: InvokeCommand = async (command) => (command.endsWith("_picker_root") ? "/data" : null);
    const calls: unknown[] = [];
    const gateway = createCommandGateway(async (command, args) => {
      calls.push(args);
      return invoke(command, args);
    }, (english) => translateMessage("zh-CN", english));
    await gateway.importRecipeFile();
    await gateway.importProjectFile();
    const options = calls.filter((a) => (a as { options?: unknown }).options).map((a) => (a as { options: FileDialogOptions }).options);
    expect(options.map((o) => [o.title, o.filters[0].name])).toEqual([
      ["加载配方文件", "KESTRUM 配方"],
      ["加载项目文件", "KESTRUM 项目"],
    ]);
  });

  it("a chosen project file is imported by its path", async () => {
    const { gateway, calls } = recordingGateway({ project_file_picker_root: "/p", "plugin:dialog|open": "/p/a/project.json", import_project_file: { projectId: "a" } });
    expect(await gateway.importProjectFile()).toEqual({ projectId: "a" });
    expect(calls[2]).toEqual(["import_project_file", { projectPath: "/p/a/project.json" }]);
  });

  it("the preview frame is parsed from the binary answer", async () => {
    const bytes = new Uint8Array([...new TextEncoder().encode("KSTRPF01" + "A".repeat(32)), 0xff, 0xd8]);
    const { gateway } = recordingGateway({ get_preview_frame: bytes.buffer });
    const frame = await gateway.getPreviewFrame();
    expect(frame.evidenceId).toBe("a".repeat(32));
    expect([...frame.jpeg]).toEqual([0xff, 0xd8]);
  });
});

describe("whether the program behind the page answers", () => {
  const notAnswering = { code: "core_not_answering", message: "KESTRUM Studio is not answering. Start it again, then open the address it prints.", recoverable: false };
  const refused = { status: 403, type: "text/plain", body: "Forbidden: open the URL printed at start-up." };
  type Step = "lost" | "refused" | "bodyLost" | "commandError" | "answer" | "badJson";

  // One fetch a step: how the call ends, and what the page then believes.
  function gatewayOver(steps: Step[]) {
    let i = 0;
    const fetchImpl: FetchLike = async () => {
      const step = steps[i++];
      if (step === "lost") throw new TypeError("Failed to fetch");
      const answer =
        step === "refused"
          ? refused
          : step === "commandError"
            ? { status: 400, type: "application/json", body: '{"code":"camera_not_running","message":"No camera.","recoverable":true}' }
            : step === "badJson"
              ? { status: 200, type: "application/json", body: "{" }
              : { status: 200, type: "application/json", body: '{"running":true}' };
      return {
        status: answer.status,
        ok: answer.status < 300,
        headers: { get: () => answer.type },
        text: async () => {
          if (step === "bodyLost") throw new TypeError("network error");
          return answer.body;
        },
        arrayBuffer: async () => new TextEncoder().encode(answer.body).buffer as ArrayBuffer,
      };
    };
    return createCommandGateway(createInvokeCommand(fetchImpl, () => "http://127.0.0.1:4321/"));
  }

  async function outcome(call: Promise<unknown>) {
    try {
      return { answer: await call };
    } catch (error) {
      return { error };
    }
  }

  it.each([
    ["a lost connection", ["lost"], [{ error: notAnswering }], [false]],
    ["a body cut off", ["bodyLost"], [{ error: notAnswering }], [false]],
    ["a refusal while answering is the shell's own", ["refused"], [{ error: "Forbidden: open the URL printed at start-up." }], []],
    [
      "a refusal once lost is the restarted program refusing the old token",
      ["lost", "refused"],
      [{ error: notAnswering }, { error: notAnswering }],
      [false],
    ],
    [
      "a command error after a loss shows it answers again",
      ["lost", "commandError"],
      [{ error: notAnswering }, { error: { code: "camera_not_running", message: "No camera.", recoverable: true } }],
      [false, true],
    ],
    ["an answer after a loss shows it answers again", ["lost", "answer"], [{ error: notAnswering }, { answer: { running: true } }], [false, true]],
    ["an answer that is not valid JSON is an answer", ["badJson"], [{ error: expect.any(SyntaxError) }], []],
  ] as [string, Step[], unknown[], boolean[]][])("%s", async (_name, steps, outcomes, told) => {
    const gateway = gatewayOver(steps);
    const heard: boolean[] = [];
    gateway.core.watch((answering) => heard.push(answering));
    const seen = [];
    for (let i = 0; i < steps.length; i += 1) seen.push(await outcome(gateway.setPreviewRunning(true)));
    expect(seen).toEqual(outcomes);
    expect(heard).toEqual(told);
    expect(gateway.core.answering()).toBe(told.at(-1) ?? true);
  });

  it("the preview pull hears it too, with the same words", async () => {
    const gateway = gatewayOver(["lost"]);
    await expect(gateway.getPreviewFrame()).rejects.toEqual(notAnswering);
    expect(gateway.core.answering()).toBe(false);
  });
});
