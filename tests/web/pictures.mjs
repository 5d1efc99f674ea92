// The pictures of the page's tests, made at test time: photograph-like
// colour fields encoded with libjpeg-turbo's cjpeg (baseline, or with its
// other codings), one with a palette hint segment, and damaged copies.
import { execFileSync } from "node:child_process";

// A smooth field of colours with some detail, as a binary PPM.
function ppm(width, height, seed) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, "latin1");
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const v = Math.sin((x + seed) / 29) * Math.cos((y - seed) / 17);
      const at = (y * width + x) * 3;
      pixels[at] = (128 + 110 * v) & 255;
      pixels[at + 1] = ((x * 255) / width + (y >> 2) + seed) & 255;
      pixels[at + 2] = ((y * 255) / height + ((x * y) >> 10)) & 255;
    }
  }
  return Buffer.concat([header, pixels]);
}

// coding: more of cjpeg's arguments, such as ["-progressive"].
export function makeJpeg(width, height, { seed = 0, sample = "2x2", quality = 90, coding = [] } = {}) {
  return execFileSync("cjpeg", ["-quality", String(quality), "-sample", sample, ...coding], {
    input: ppm(width, height, seed),
    maxBuffer: 1 << 30,
  });
}

// The palette hint the viewer reads: an APP9 segment "KORVA\0", code 4 and
// 16 colours of three 8-bit components, right after the start of image.
export function withPaletteHint(jpeg, colours) {
  const payload = Buffer.concat([Buffer.from("KORVA\0\x04", "latin1"), Buffer.from(colours.flat())]);
  const segment = Buffer.alloc(4);
  segment.writeUInt16BE(0xffe9, 0);
  segment.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), segment, payload, jpeg.subarray(2)]);
}

// The first bytes only: the scan ends early.
export function cutShort(jpeg, length) {
  return jpeg.subarray(0, length);
}

// The frame header's declared size changed, the coded data left as it is:
// a file that claims a picture it does not hold.
export function withDeclaredSize(jpeg, width, height) {
  const out = Buffer.from(jpeg);
  for (let at = 2; at + 9 <= out.length; at += 2 + out.readUInt16BE(at + 2)) {
    const marker = out[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      out.writeUInt16BE(height, at + 5);
      out.writeUInt16BE(width, at + 7);
      return out;
    }
  }
  throw new Error("no frame header");
}
