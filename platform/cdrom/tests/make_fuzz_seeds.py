#!/usr/bin/env python3
"""Seeds of the cue-sheet fuzz target: the demo disc's sheet and sheets of
the forms the cue-sheet tests read (several files, a WAVE file, INDEX 00,
PREGAP, a data track, remarks and the lines a drive ignores), naming the
files the fuzz target lays beside them (demo.bin, a.bin, c.bin, t.wav).

    make_fuzz_seeds.py DEMO_CUE OUT_DIR
"""

import os
import shutil
import sys

SHEETS = {
    "several-files.cue":
        "REM GENRE Test\r\nPERFORMER \"Someone\"\r\nTITLE \"A Disc\"\r\n"
        "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    INDEX 00 00:01:00\r\n"
        "FILE \"c.bin\" BINARY\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 03 MODE1/2352\r\n    PREGAP 00:00:10\r\n    INDEX 01 00:00:20\r\n",
    "wave.cue":
        "FILE \"t.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
        "    INDEX 00 00:00:30\n    INDEX 01 00:00:40\n",
    "one-track.cue": "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
    "pregap-and-postgap.cue":
        "FILE \"demo.bin\" BINARY\n  TRACK 01 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n    POSTGAP 00:01:00\n",
}


def main():
    demo, out = sys.argv[1], os.path.join(sys.argv[2], "cue_fuzz")
    os.makedirs(out, exist_ok=True)
    if os.path.isfile(demo):
        shutil.copyfile(demo, os.path.join(out, "demo.cue"))
    for name, text in SHEETS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
