// Posts one command to the core at /ipc/<command> on the page's own origin and decodes the answer.
// The body is always text: WebKitGTK cannot read Blob or FormData request bodies.
export type InvokeCommand = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface FetchLike {
  (input: string, init: { method: string; headers: Record<string, string>; body: string | ArrayBuffer; credentials: "same-origin" }): Promise<{
    status: number;
    ok: boolean;
    headers: { get(name: string): string | null };
    text(): Promise<string>;
    arrayBuffer(): Promise<ArrayBuffer>;
  }>;
}

export function ipcUrl(command: string, pageHref: string): string {
  return new URL(`/ipc/${command}`, pageHref).href;
}

function mediaType(contentType: string | null): string {
  return (contentType ?? "").split(";")[0].trim().toLowerCase();
}

// WebKitGTK does not expose the media type of custom-scheme answers to fetch, so an answer
// without one is told apart by its bytes: JSON text, other UTF-8 text, else raw bytes (a JPEG
// packet is never valid UTF-8).
function valueFromUntypedBytes(bytes: ArrayBuffer): unknown {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return bytes;
  }
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

async function readValue(response: Awaited<ReturnType<FetchLike>>): Promise<unknown> {
  const type = mediaType(response.headers.get("content-type"));
  if (type === "application/octet-stream") return response.arrayBuffer();
  if (type === "") return valueFromUntypedBytes(await response.arrayBuffer());
  const text = await response.text();
  if (type === "application/json") return text.length === 0 ? null : JSON.parse(text);
  return text;
}

// The program behind the page cannot be reached: its connection was refused or broke off before a
// whole answer came. The browser's own words for that ("Failed to fetch", "Load failed") say
// nothing to an operator, in any language; this record says what has happened and what to do. A
// restarted program listens with a new token, often on a new port, so a reload of this page does
// not reach it: the address it prints does.
export const coreNotAnsweringCode = "core_not_answering";
export const coreNotAnsweringMessage = "KESTRUM Studio is not answering. Start it again, then open the address it prints.";
export const coreNotAnswering = () => ({ code: coreNotAnsweringCode, message: coreNotAnsweringMessage, recoverable: false });

export function isCoreNotAnswering(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === coreNotAnsweringCode;
}

async function transported<T>(step: () => Promise<T>): Promise<T> {
  try {
    return await step();
  } catch (error) {
    // A body that is not valid JSON did arrive: that is an answer, not a lost program.
    if (error instanceof SyntaxError) throw error;
    throw coreNotAnswering();
  }
}

export function createInvokeCommand(fetchImpl: FetchLike, pageHref: () => string): InvokeCommand {
  return async (command, args) => {
    const response = await transported(() =>
      fetchImpl(ipcUrl(command, pageHref()), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args ?? {}),
        credentials: "same-origin",
      }),
    );
    if (response.ok) return transported(() => readValue(response));
    // 400 carries the error value; the shell's own refusals (403, 500) carry a plain text at most.
    let failure: unknown = null;
    try {
      failure = await readValue(response);
    } catch {
      failure = null;
    }
    throw failure === "" ? null : failure;
  };
}

export const invokeCommand: InvokeCommand = createInvokeCommand(
  (input, init) => fetch(input, init),
  () => window.location.href,
);
