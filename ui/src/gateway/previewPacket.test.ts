import { describe, expect, it } from "vitest";
import { parsePreviewFramePacket } from "./previewPacket";

function packet(id: string, jpeg: number[], magic = "KSTRPF01"): Uint8Array {
  return new Uint8Array([...new TextEncoder().encode(magic + id), ...jpeg]);
}
const id = "0123456789abcdef0123456789abcdef";

describe("preview frame packet", () => {
  it.each([
    ["a 40-byte packet is truncated", packet(id, []), "The preview frame packet is truncated."],
    ["an empty packet is truncated", new Uint8Array(0), "The preview frame packet is truncated."],
    ["another magic is unsupported", packet(id, [0xff], "KSTRPF02"), "The preview frame packet has an unsupported format."],
    ["a g in the id is invalid", packet("0123456789abcdef0123456789abcdeg", [0xff]), "The preview frame packet has an invalid evidence ID."],
    ["a non-ASCII id is invalid", packet("0123456789abcdef0123456789abcdé", [0xff]), "The preview frame packet has an invalid evidence ID."],
  ])("%s", (_name, bytes, message) => {
    expect(() => parsePreviewFramePacket(bytes)).toThrow(message);
  });

  it("a 41-byte packet yields a one-byte JPEG part", () => {
    const parsed = parsePreviewFramePacket(packet(id, [0xd8]));
    expect(parsed.evidenceId).toBe(id);
    expect([...parsed.jpeg]).toEqual([0xd8]);
  });

  it("upper-case hexadecimal ids come back in lower case", () => {
    const parsed = parsePreviewFramePacket(packet(id.toUpperCase(), [1, 2, 3]).buffer as ArrayBuffer);
    expect(parsed.evidenceId).toBe(id);
    expect([...parsed.jpeg]).toEqual([1, 2, 3]);
  });

  it("failures carry no code", () => {
    try {
      parsePreviewFramePacket(new Uint8Array(3));
    } catch (error) {
      expect((error as { code?: unknown }).code).toBeUndefined();
    }
  });
});
