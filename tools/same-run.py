#!/usr/bin/env python3
"""Compares what the C API example kept of a run (folder A: out, err, code,
p-0.pgm, p-1.pgm, p.pal, p.rgb) with what the taviren command gave for
the same arguments (folder B: out, err, code, p-0.png, p-1.png,
written.rgb). Exits 1, saying what differs, when they are not the same."""
import os
import struct
import sys
import zlib


def read(path):
    with open(path, "rb") as f:
        return f.read()


def png_indices(path):
    """The palette and the index rows of a palette PNG (8 bits or fewer)."""
    data = read(path)
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        pos += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert colour == 3, "not a palette PNG"
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        bpp = max(1, depth // 8)
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        per = 8 // depth
        rows.append(bytes((line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(width)))
    return chunks[b"PLTE"], b"".join(rows)


def main(a, b):
    problems = []
    for name in ("code", "out", "err"):
        if read(os.path.join(a, name)) != read(os.path.join(b, name)):
            problems.append(name)
    has_a = os.path.exists(os.path.join(a, "p-0.pgm"))
    has_b = os.path.exists(os.path.join(b, "p-0.png"))
    if has_a != has_b:
        problems.append("pages (one side has none)")
    elif has_a:
        for page in (0, 1):
            palette, indices = png_indices(os.path.join(b, "p-%d.png" % page))
            pgm = read(os.path.join(a, "p-%d.pgm" % page))
            if pgm[pgm.index(b"15\n") + 3:] != indices:
                problems.append("page %d" % page)
            if read(os.path.join(a, "p.pal")) != palette[:48]:
                problems.append("palette of page %d" % page)
    rgb_a, rgb_b = os.path.join(a, "p.rgb"), os.path.join(b, "written.rgb")
    if os.path.exists(rgb_a) != os.path.exists(rgb_b) or (os.path.exists(rgb_a) and read(rgb_a) != read(rgb_b)):
        problems.append(".rgb file")
    if problems:
        print("differ: " + ", ".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
