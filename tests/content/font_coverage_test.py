#!/usr/bin/env python3
"""Every text the game shows renders from the cooked (subset) fonts.

The texts: the string values of every JSON file under content/ and the string
literals of the code that draws or names them. For each character that is not
white space, both cooked fonts must map it to a glyph that draws something
(contours, or a composite of other glyphs); the fonts must also be real
subsets (a Hebrew letter is gone), or the check would pass on whole fonts.

  font_coverage_test.py SOURCE_DIR COOKED_FONT_DIR
"""
import json
import os
import re
import sys
import unicodedata

from fontTools.ttLib import TTFont

FONTS = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
CODE_DIRS = ("app", "shell", "levels", "engine", "ads", "services", "platform", "analytics")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
UNICODE_ESCAPE = re.compile(r"\\u([0-9A-Fa-f]{4})")
NOT_KEPT = 0x05D0  # Hebrew alef: in DejaVu, in no text of the game


def content_texts(root):
    found = {}  # character -> first place it was seen

    def walk(value, where):
        if isinstance(value, str):
            for c in value:
                found.setdefault(c, where)
        elif isinstance(value, dict):
            for k, v in value.items():
                walk(v, where)
        elif isinstance(value, list):
            for v in value:
                walk(v, where)

    for folder, _, files in os.walk(os.path.join(root, "content")):
        for name in sorted(files):
            if name.endswith(".json"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    walk(json.load(f), os.path.relpath(path, root))
    for code_dir in CODE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, code_dir)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for literal in LITERAL.findall(text):
                    for c in literal:
                        found.setdefault(c, os.path.relpath(path, root))
                    for code in UNICODE_ESCAPE.findall(literal):
                        found.setdefault(chr(int(code, 16)), os.path.relpath(path, root))
    return found


def draws(font, glyph_name):
    glyph = font["glyf"][glyph_name]
    return glyph.isComposite() or glyph.numberOfContours > 0


def main(argv):
    source_dir, font_dir = argv
    texts = content_texts(source_dir)
    visible = {c: w for c, w in texts.items() if not c.isspace() and unicodedata.category(c)[0] != "C"}
    if len(visible) < 60:
        print(f"FAIL: only {len(visible)} distinct characters found in the texts: the scan is broken")
        return 1
    failures = []
    for name in FONTS:
        path = os.path.join(font_dir, name)
        if not os.path.isfile(path):
            failures.append(f"{path}: missing (the cook step makes it)")
            continue
        font = TTFont(path)
        cmap = font.getBestCmap()
        if NOT_KEPT in cmap:
            failures.append(f"{name}: holds U+{NOT_KEPT:04X}: not a subset")
        for c, where in sorted(visible.items()):
            glyph = cmap.get(ord(c))
            if glyph is None:
                failures.append(f"{name}: no glyph for U+{ord(c):04X} {c!r} (used in {where})")
            elif not draws(font, glyph):
                failures.append(f"{name}: the glyph of U+{ord(c):04X} {c!r} draws nothing (used in {where})")
    for line in failures:
        print("FAIL:", line)
    print(f"font coverage: {len(visible)} characters of the game's texts against {len(FONTS)} fonts: "
          f"{'passed' if not failures else 'FAILED'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
