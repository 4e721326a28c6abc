#!/usr/bin/env python3
"""Lays the win screens of a run of levels out as one picture, ten a row.

Reads the screenshots that the app's autoplay writes with --contact-sheet
(<folder>_Level<N>.png) and writes a PNG of thumbnails, level FROM at the top
left, reading on row by row. Plain Python (zlib only), so it runs anywhere
the build does:

    build/app --headless --autoplay --from 1 --to 100 --contact-sheet /tmp/sheet
    scripts/contact-sheet.py /tmp/sheet levels 1 100 docs/screenshots/contact-sheet.png
"""
import struct
import sys
import zlib
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

SHRINK = 8  # 720x1280 frames become 90x160 thumbnails
COLUMNS = 10
GAP = 4
BACKGROUND = (255, 255, 255)


def read_png(path):
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A) PNGs without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(row)
        previous = row
    rgb = [bytes(b for x in range(width) for b in r[x * channels:x * channels + 3]) for r in rows]
    return width, height, rgb


def thumbnail(path):
    """The frame shrunk by SHRINK, each pixel the middle one of its block."""
    width, height, rows = read_png(path)
    out = []
    for y in range(SHRINK // 2, height, SHRINK):
        row = rows[y]
        out.append(b"".join(row[x * 3:x * 3 + 3] for x in range(SHRINK // 2, width, SHRINK)))
    return out


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                           chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    folder, chapter, first, last, out = Path(argv[1]), argv[2], int(argv[3]), int(argv[4]), argv[5]
    files = [folder / f"{chapter}_Level{n}.png" for n in range(first, last + 1)]
    missing = [str(f) for f in files if not f.exists()]
    if missing:
        sys.exit("contact-sheet: missing " + ", ".join(missing))
    with ProcessPoolExecutor(max_workers=4) as pool:
        thumbs = list(pool.map(thumbnail, files))
    tw, th = len(thumbs[0][0]) // 3, len(thumbs[0])
    rows_of_levels = (len(thumbs) + COLUMNS - 1) // COLUMNS
    width = COLUMNS * tw + (COLUMNS + 1) * GAP
    height = rows_of_levels * th + (rows_of_levels + 1) * GAP
    blank = bytes(BACKGROUND) * width
    sheet = [bytearray(blank) for _ in range(height)]
    for i, thumb in enumerate(thumbs):
        x0 = GAP + (i % COLUMNS) * (tw + GAP)
        y0 = GAP + (i // COLUMNS) * (th + GAP)
        for y, line in enumerate(thumb):
            sheet[y0 + y][x0 * 3:x0 * 3 + len(line)] = line
    write_png(out, width, height, [bytes(r) for r in sheet])
    print(out)


if __name__ == "__main__":
    main(sys.argv)
