// The picture's size as its frame header declares it, before any run: the
// page decides from it whether a picture is larger than the screen. The
// markers are walked as the viewer walks them, passing over bytes before the
// start of image and between segments.

const SCREEN = { width: 640, height: 400 };

// { width, height } of the first frame header, or null where none comes
// before the first scan (not a JPEG, or one cut short).
export function frameSize(buffer) {
  const b = new Uint8Array(buffer);
  let at = 0;
  while (at + 1 < b.length && !(b[at] === 0xff && b[at + 1] === 0xd8)) ++at;
  at += 2;
  while (at + 1 < b.length) {
    if (b[at] !== 0xff) {
      ++at;
      continue;
    }
    const marker = b[at + 1];
    // Fill bytes, and markers without a length: a stuffed zero, TEM, RSTn,
    // another SOI.
    if (marker === 0xff || marker === 0x00 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      ++at;
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return null;
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      if (at + 9 > b.length) return null;
      return { width: (b[at + 7] << 8) | b[at + 8], height: (b[at + 5] << 8) | b[at + 6] };
    }
    if (at + 3 >= b.length) return null;
    at += 2 + ((b[at + 2] << 8) | b[at + 3]);
  }
  return null;
}

// Whether the picture as placed leaves part of itself off the screen: its
// size in the mode (half or one-eighth, rounded up, as the viewer places
// it) wider or taller than 640x400.
export function largerThanScreen(size, mode) {
  if (!size) return false;
  const scale = mode === 2 ? 2 : mode === 8 ? 8 : 1;
  return Math.ceil(size.width / scale) > SCREEN.width || Math.ceil(size.height / scale) > SCREEN.height;
}
