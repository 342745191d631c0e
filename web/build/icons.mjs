// The game's icon: a school blackboard with a chalk sword, as SVG and as the
// PNG sizes browsers ask for, drawn here from the same shapes (no image tools needed).
import { deflateSync } from "node:zlib";

const background = [20, 20, 20];
const board = [38, 84, 58];
const frame = [139, 94, 52];
const chalk = [240, 240, 232];
const gold = [255, 216, 102];

// The shapes on a 0..1 square, topmost last: [test(x, y), colour].
const shapes = [
  [(x, y) => x > 0.1 && x < 0.9 && y > 0.16 && y < 0.84, frame],
  [(x, y) => x > 0.15 && x < 0.85 && y > 0.21 && y < 0.79, board],
  // The blade: a thick diagonal from lower left to upper right.
  [(x, y) => Math.abs((x - 0.3) - (0.7 - y)) < 0.05 && x > 0.3 && x < 0.72, chalk],
  // The cross-guard, across the blade near its hilt.
  [(x, y) => Math.abs((x - 0.36) + (0.64 - y) - 0.0) < 0.035 && Math.abs(x - 0.36) < 0.1, gold],
  // The hilt.
  [(x, y) => Math.abs((x - 0.3) - (0.7 - y)) < 0.03 && x > 0.24 && x <= 0.3, gold],
];

export const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<rect width="100" height="100" fill="rgb(${background})"/>
<rect x="10" y="16" width="80" height="68" rx="2" fill="rgb(${frame})"/>
<rect x="15" y="21" width="70" height="58" fill="rgb(${board})"/>
<line x1="30" y1="70" x2="72" y2="28" stroke="rgb(${chalk})" stroke-width="7" stroke-linecap="round"/>
<line x1="29" y1="57" x2="43" y2="71" stroke="rgb(${gold})" stroke-width="5" stroke-linecap="round"/>
<line x1="24" y1="76" x2="30" y2="70" stroke="rgb(${gold})" stroke-width="4" stroke-linecap="round"/>
</svg>
`;

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// A size × size PNG of the shapes, each pixel sampled 4 × 4 for smooth edges.
// Each row is stored as its difference from the row above (PNG's filter
// "Up"): the flat shapes leave rows of zeros, which pack a third tighter.
export function png(size) {
  const stride = 1 + size * 3;
  const pixels = Buffer.alloc(size * stride);
  for (let py = 0; py < size; ++py) {
    for (let px = 0; px < size; ++px) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < 4; ++sy) {
        for (let sx = 0; sx < 4; ++sx) {
          const x = (px + (sx + 0.5) / 4) / size, y = (py + (sy + 0.5) / 4) / size;
          let colour = background;
          for (const [inside, c] of shapes) if (inside(x, y)) colour = c;
          for (let i = 0; i < 3; ++i) sum[i] += colour[i];
        }
      }
      for (let i = 0; i < 3; ++i) pixels[py * stride + 1 + px * 3 + i] = Math.round(sum[i] / 16);
    }
  }
  const rows = Buffer.alloc(pixels.length);
  for (let at = 0; at < pixels.length; at += stride) {
    rows[at] = 2;
    for (let i = 1; i < stride; ++i) rows[at + i] = pixels[at + i] - (at ? pixels[at - stride + i] : 0);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

// The icon inside a page, as its own text, which gzip packs to half of what
// its base64 takes: only what a URL or the attribute would read otherwise is escaped.
export const iconLink = `<link rel="icon" href="data:image/svg+xml,${svg.replace(/"/g, "'").replace(/>\s+</g, "><")
  .replace(/[%#<>]/g, encodeURIComponent)}">`;
