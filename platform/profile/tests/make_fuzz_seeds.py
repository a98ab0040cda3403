#!/usr/bin/env python3
"""Seeds of the profile fuzz target: profiles in the binary OS/2 form that
hold what the program keeps in RIPWELL.INI (texts with their NUL, 4-byte
numbers, a window position), and one without any application.

    make_fuzz_seeds.py OUT_DIR
"""

import os
import struct
import sys

PROFILES = {
    "empty": [],
    "settings": [
        ("CDDB", [("Server", b"gnudb.gnudb.org\0"), ("Port", struct.pack("<i", 8880)),
                  ("UseHTTP", struct.pack("<i", 1)), ("HTTPServer", b"gnudb.gnudb.org\0"),
                  ("HTTPDir", b"/~cddb/cddb.cgi\0"), ("Directory", b"C:\\cddb\0")]),
        ("General", [("UserName", b"joe\0"), ("HostName", b"localhost\0"),
                     ("CD-ROM", struct.pack("<i", 0))]),
        ("Files", [("Directory", b"C:\\music\0"), ("FilePattern", b"%n - %s\0"),
                   ("CreateDirs", struct.pack("<i", 1))]),
        ("MP3", [("Plugin", b"C:\\ripwell\\LAME.DLL\0"), ("VBRQuality", struct.pack("<i", 3))]),
    ],
    "position": [
        ("Position", [("state", struct.pack("<i", 0)), ("x", struct.pack("<i", 100)),
                      ("y", struct.pack("<i", 80)), ("cx", struct.pack("<i", 600)),
                      ("cy", struct.pack("<i", 450))]),
        ("View", [("View", struct.pack("<i", 720))]),
    ],
}


def serialize(apps):
    """Header, then each application's record and name, each key's record,
    name and value behind it; every offset absolute."""
    out = bytearray(20)
    first_app = 0
    previous_app = None
    for app, keys in apps:
        at = len(out)
        if previous_app is None:
            first_app = at
        else:
            struct.pack_into("<I", out, previous_app, at)
        name = app.encode("latin-1") + b"\0"
        out += struct.pack("<IIIHHI", 0, 0, 0, len(name), len(name), at + 20) + name
        previous_key = None
        for key, value in keys:
            key_at = len(out)
            if previous_key is None:
                struct.pack_into("<I", out, at + 4, key_at)
            else:
                struct.pack_into("<I", out, previous_key, key_at)
            key_name = key.encode("latin-1") + b"\0"
            name_at = key_at + 24
            value_at = name_at + len(key_name)
            out += struct.pack("<IIHHIHHI", 0, 0, len(key_name), len(key_name), name_at, len(value), len(value),
                               value_at) + key_name + value
            previous_key = key_at
        previous_app = at
    struct.pack_into("<IIIII", out, 0, 0xFFFFFFFF, first_app, len(out), 0, 0)
    return bytes(out)


def main():
    out = os.path.join(sys.argv[1], "profile_format_fuzz")
    os.makedirs(out, exist_ok=True)
    for name, apps in PROFILES.items():
        with open(os.path.join(out, name + ".INI"), "wb") as f:
            f.write(serialize(apps))


if __name__ == "__main__":
    main()
