// Splits the binary preview answer into its evidence id and JPEG bytes. Refuses packets that are
// too short, carry another magic, or whose id is not 32 hexadecimal digits.
export interface PreviewFramePacket {
  evidenceId: string;
  jpeg: Uint8Array;
}

const magic = "KSTRPF01";
const headerLength = 40;

export function parsePreviewFramePacket(packet: ArrayBuffer | Uint8Array): PreviewFramePacket {
  const bytes = packet instanceof Uint8Array ? packet : new Uint8Array(packet);
  if (bytes.length <= headerLength) throw new Error("The preview frame packet is truncated.");
  for (let i = 0; i < magic.length; i += 1) {
    if (bytes[i] !== magic.charCodeAt(i)) throw new Error("The preview frame packet has an unsupported format.");
  }
  const evidenceId = new TextDecoder("utf-8").decode(bytes.subarray(8, headerLength)).toLowerCase();
  if (!/^[0-9a-f]{32}$/.test(evidenceId)) {
    throw new Error("The preview frame packet has an invalid evidence ID.");
  }
  return { evidenceId, jpeg: bytes.slice(headerLength) };
}
