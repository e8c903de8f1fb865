// Test frames built in code: binary PPM images for the fake camera folder, and (for the mock
// server) JPEGs drawn by the browser itself so that no image file lives in the repository.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

function writePpm(folder, n, width, height, colour) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "ascii");
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [r, g, b] = colour(x, y);
      const i = (y * width + x) * 3;
      pixels[i] = r;
      pixels[i + 1] = g;
      pixels[i + 2] = b;
    }
  }
  writeFileSync(join(folder, `frame_${String(n).padStart(3, "0")}.ppm`), Buffer.concat([header, pixels]));
}

const background = (x, y) => [30 + (x >> 4), 40 + (y >> 4), 52];

// 640 × 480 frames: a 200 × 160 block that moves 4 px to the right per frame (x 120 + 4n to
// 320 + 4n, y 140 to 300), so that every frame differs while an edge stays near its place, and a
// still disc of radius 80 around (480, 240).
export function writePpmFrames(folder, count = 4, width = 640, height = 480) {
  mkdirSync(folder, { recursive: true });
  for (let n = 0; n < count; n += 1) {
    writePpm(folder, n, width, height, (x, y) => {
      const inBlock = x >= 120 + n * 4 && x < 320 + n * 4 && y >= 140 && y < 300;
      const dx = x - 480;
      const dy = y - 240;
      if (inBlock) return [220, 140, 60];
      if (dx * dx + dy * dy < 80 * 80) return [90, 170, 220];
      return background(x, y);
    });
  }
  return folder;
}

// Two 640 × 480 frames, alike except for the patch at x 400 to 520, y 100 to 220: dark in the
// first, bright in the second, so that one ROI over it alternates between OK and NG.
export const alternatingPatch = { x: 400, y: 100, width: 120, height: 120 };
export function writeAlternatingFrames(folder, width = 640, height = 480) {
  mkdirSync(folder, { recursive: true });
  const p = alternatingPatch;
  for (let n = 0; n < 2; n += 1) {
    writePpm(folder, n, width, height, (x, y) => {
      if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) return n === 0 ? [40, 40, 40] : [235, 235, 235];
      if (x >= 80 && x < 240 && y >= 260 && y < 400) return [200, 120, 70];
      return background(x, y);
    });
  }
  return folder;
}

// The fake camera plays its folder at 30 fps, so the two frames above repeat every 2/30 s. A loop
// of inspections settles into a period of whole frames (four, on a quiet machine), and an even
// number of them takes the same frame on every pass. A wait drawn at random over one cycle before
// each inspection makes its frame a fair coin, whatever the loop's own period.
const alternatingCycleMs = 2000 / 30;
export const offAlternatingPhase = () => new Promise((r) => setTimeout(r, Math.random() * alternatingCycleMs));

// 1280 × 720 frames for the stage benchmark: a 4 × 4 grid of bright bars, each 120 px wide, that
// shift by 2 px from frame to frame so that every frame differs.
export const benchGrid = { columns: 4, rows: 4, cellWidth: 320, cellHeight: 180, barWidth: 120, barHeight: 90 };
export function writeBenchFrames(folder, count = 4, width = 1280, height = 720) {
  mkdirSync(folder, { recursive: true });
  const g = benchGrid;
  for (let n = 0; n < count; n += 1) {
    writePpm(folder, n, width, height, (x, y) => {
      const cx = x % g.cellWidth;
      const cy = y % g.cellHeight;
      const left = (g.cellWidth - g.barWidth) / 2 + 2 * n;
      const top = (g.cellHeight - g.barHeight) / 2;
      if (cx >= left && cx < left + g.barWidth && cy >= top && cy < top + g.barHeight) return [230, 220, 200];
      return [20 + (x >> 5), 30, 40 + (y >> 5)];
    });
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
