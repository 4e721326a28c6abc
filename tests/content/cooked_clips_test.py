#!/usr/bin/env python3
"""Every sound clip the content names is in the cooked folder.

The cook step encodes soundgen's clips as Ogg Vorbis; a scene that still names
a clip the cook does not write (say "sounds/x.wav") would play silently with
only a log line to tell.

  cooked_clips_test.py SOURCE_DIR COOKED_DIR
"""
import json
import os
import sys


def clips(value, where, out):
    if isinstance(value, dict):
        for key, v in value.items():
            if key == "clip" and isinstance(v, str) and v:
                out.append((v, where))
            else:
                clips(v, where, out)
    elif isinstance(value, list):
        for v in value:
            clips(v, where, out)


def main(argv):
    source_dir, cooked_dir = argv
    named = []
    for folder, _, files in os.walk(os.path.join(source_dir, "content")):
        for name in sorted(files):
            if name.endswith(".json"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    clips(json.load(f), os.path.relpath(path, source_dir), named)
    if not named:
        print("FAIL: the content names no clip at all: the scan is broken")
        return 1
    missing = sorted({(c, w) for c, w in named if not os.path.isfile(os.path.join(cooked_dir, c))})
    for clip, where in missing:
        print(f"FAIL: {where} names {clip}, which the cook step does not write into {cooked_dir}")
    print(f"cooked clips: {len(set(c for c, _ in named))} clips named by the content: {'passed' if not missing else 'FAILED'}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
