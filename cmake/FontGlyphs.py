#!/usr/bin/env python3
"""Writes the code points the game's fonts must keep, one U+XXXX a line.

What the game shows comes from two places: the string values of the content's
JSON files (scenes, level templates, resources) and the string literals of the
code. Both are read here; on top, whole scripts that player names on a
leaderboard are written in (Latin, Greek, Cyrillic) and the punctuation and
currency blocks stay, so a name typed elsewhere still renders.

  FontGlyphs.py OUT CONTENT_DIR CODE_DIR...
"""
import json
import os
import re
import sys

KEPT_RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x024F),  # Latin-1 Supplement, Latin Extended-A and -B
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x206F),  # General Punctuation
    (0x20A0, 0x20BF),  # Currency Symbols
    (0x2190, 0x21FF),  # Arrows
    (0xFFFD, 0xFFFD),  # the replacement character, for anything else
]
CODE_SUFFIXES = (".cpp", ".h")
# A C++ string literal, escapes included (raw strings are not used for texts).
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r"\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})")


def json_strings(value, out):
    if isinstance(value, str):
        out.update(ord(c) for c in value)
    elif isinstance(value, dict):
        for v in value.values():
            json_strings(v, out)
    elif isinstance(value, list):
        for v in value:
            json_strings(v, out)


def code_strings(text, out):
    for literal in LITERAL.findall(text):
        out.update(ord(c) for c in literal)
        for short, long in ESCAPE.findall(literal):
            out.add(int(short or long, 16))


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: FontGlyphs.py OUT CONTENT_DIR CODE_DIR...")
    out_file, content_dir, code_dirs = argv[0], argv[1], argv[2:]
    points = set()
    for lo, hi in KEPT_RANGES:
        points.update(range(lo, hi + 1))
    for folder, _, files in os.walk(content_dir):
        for name in files:
            if name.endswith(".json"):
                path = os.path.join(folder, name)
                try:
                    with open(path, encoding="utf-8") as f:
                        json_strings(json.load(f), points)
                except (OSError, ValueError) as e:
                    sys.exit(f"FontGlyphs.py: {path}: {e}")
    for code_dir in code_dirs:
        for folder, _, files in os.walk(code_dir):
            for name in files:
                if name.endswith(CODE_SUFFIXES):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        code_strings(f.read(), points)
    points = sorted(p for p in points if p >= 0x20 and not 0x7F <= p < 0xA0 and not 0xD800 <= p < 0xE000)
    tmp = out_file + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.writelines(f"U+{p:04X}\n" for p in points)
    os.replace(tmp, out_file)


if __name__ == "__main__":
    main(sys.argv[1:])
