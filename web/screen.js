// The PC-9801 screen from the planes a run left: the palette index of every
// pixel of each page, and the colours the page shows. A page's colour is
// the 4-bit register value times 17; what the eye sees of a flickering pair
// is the mean of the two, truncated per component, as the native --screen
// file holds it.
export const WIDTH = 640;
export const HEIGHT = 400;
const PLANE_BYTES = 32000;
const PAGE_BYTES = 4 * PLANE_BYTES;

// Palette indices of one page, screen line y showing video line
// (displayStart + y) mod 400. Plane k gives bit k of the index; pixel x is
// bit 7 - x % 8 of its byte.
export function pageIndices(planes, page, displayStart) {
  const out = new Uint8Array(WIDTH * HEIGHT);
  const base = page * PAGE_BYTES;
  let at = 0;
  for (let y = 0; y < HEIGHT; ++y) {
    const line = (displayStart + y) % HEIGHT;
    for (let b = 0; b < WIDTH / 8; ++b) {
      const offset = base + line * (WIDTH / 8) + b;
      const p0 = planes[offset], p1 = planes[offset + PLANE_BYTES];
      const p2 = planes[offset + 2 * PLANE_BYTES], p3 = planes[offset + 3 * PLANE_BYTES];
      for (let bit = 7; bit >= 0; --bit) {
        out[at++] = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) | (((p3 >> bit) & 1) << 3);
      }
    }
  }
  return out;
}

// The 16 entries as 8-bit colours: [r, g, b] each.
export function paletteColours(palette) {
  const colours = [];
  for (let i = 0; i < 16; ++i) colours.push([palette[3 * i] * 17, palette[3 * i + 1] * 17, palette[3 * i + 2] * 17]);
  return colours;
}

// RGBA pixels of a page.
export function pageImage(indices, colours) {
  const rgba = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  for (let i = 0; i < indices.length; ++i) {
    const c = colours[indices[i]];
    rgba[4 * i] = c[0];
    rgba[4 * i + 1] = c[1];
    rgba[4 * i + 2] = c[2];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// RGBA pixels of what the eye sees: the mean of every pair, worked out once
// for the 256 pairs.
export function meanImage(first, second, colours) {
  const mean = new Uint8Array(256 * 3);
  for (let a = 0; a < 16; ++a) {
    for (let b = 0; b < 16; ++b) {
      for (let c = 0; c < 3; ++c) mean[(a * 16 + b) * 3 + c] = (colours[a][c] + colours[b][c]) >> 1;
    }
  }
  const rgba = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  for (let i = 0; i < first.length; ++i) {
    const m = (first[i] * 16 + second[i]) * 3;
    rgba[4 * i] = mean[m];
    rgba[4 * i + 1] = mean[m + 1];
    rgba[4 * i + 2] = mean[m + 2];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Everything the page shows of one screen state: both pages and their mean
// as RGBA, and the palette. A screen that holds no picture (the run ended
// before setting it up) is black.
export function screenImages(state) {
  const colours = paletteColours(state.palette);
  if (!state.pictureSetUp) {
    const black = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
    for (let i = 3; i < black.length; i += 4) black[i] = 255;
    return { pages: [black, black], mean: black, colours, pictureSetUp: false };
  }
  const first = pageIndices(state.planes, 0, state.displayStart);
  const second = pageIndices(state.planes, 1, state.displayStart);
  return {
    pages: [pageImage(first, colours), pageImage(second, colours)],
    mean: meanImage(first, second, colours),
    colours,
    pictureSetUp: true,
  };
}
