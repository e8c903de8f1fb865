// Test frames built in code: binary PPM images for the fake camera folder, and (for the mock
// server) JPEGs drawn by the browser itself so that no image file lives in the repository.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export function writePpmFrames(folder, count = 4, width = 640, height = 480) {
  mkdirSync(folder, { recursive: true });
  for (let n = 0; n < count; n += 1) {
    const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "ascii");
    const pixels = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const i = (y * width + x) * 3;
        const inBlock = x >= 120 + n * 20 && x < 320 + n * 20 && y >= 140 && y < 300;
        const dx = x - 480;
        const dy = y - 240;
        const inDisc = dx * dx + dy * dy < 80 * 80;
        pixels[i] = inBlock ? 220 : inDisc ? 90 : 30 + (x >> 4);
        pixels[i + 1] = inBlock ? 140 : inDisc ? 170 : 40 + (y >> 4);
        pixels[i + 2] = inBlock ? 60 : inDisc ? 220 : 52;
      }
    }
    writeFileSync(join(folder, `frame_${String(n).padStart(3, "0")}.ppm`), Buffer.concat([header, pixels]));
  }
  return folder;
}

export async function browserJpegFrames(context, count = 4) {
  const page = await context.newPage();
  const frames = [];
  for (let n = 0; n < count; n += 1) {
    const base64 = await page.evaluate((n) => {
      const canvas = document.createElement("canvas");
      canvas.width = 1280;
      canvas.height = 720;
      const g = canvas.getContext("2d");
      g.fillStyle = "#22303a";
      g.fillRect(0, 0, 1280, 720);
      g.fillStyle = "#c8843c";
      g.fillRect(200 + n * 40, 200, 300, 200);
      g.beginPath();
      g.arc(900, 360, 120, 0, Math.PI * 2);
      g.fillStyle = "#88aacc";
      g.fill();
      return canvas.toDataURL("image/jpeg", 0.85).split(",")[1];
    }, n);
    frames.push(Buffer.from(base64, "base64"));
  }
  await page.close();
  return frames;
}
