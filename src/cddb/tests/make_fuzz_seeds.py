#!/usr/bin/env python3
"""Seeds of the CDDB fuzz targets, made from the library's sample entries.

    make_fuzz_seeds.py XMCD_DIR OUT_DIR

For every sample entry it writes what a server would send while the client
looks that entry up:
    OUT_DIR/cddb_reply_fuzz/<entry>   the cddbp dialogue: greeting, protocol
        level, hello, an exact match (or, for every other entry, a list of
        inexact ones), the entry itself, and a site list
    OUT_DIR/cddb_http_fuzz/<entry>-<framing>   the same replies over HTTP,
        each a reply of its own, with a Content-Length, in chunks, or (the
        last) running until the server closes
"""

import os
import sys


def entry_lines(path):
    with open(path, "rb") as f:
        return [raw.rstrip(b"\r\n") for raw in f]


def dtitle(lines):
    value = b""
    for line in lines:
        if line.upper().startswith(b"DTITLE="):
            value += line[7:]
    return value or b"Unknown"


def replies(name, lines, inexact):
    """The replies of one lookup, in the order the client asks."""
    crlf = b"\r\n"
    entry = b"".join(line + crlf for line in lines)
    match = b"misc %s %s" % (name.encode(), dtitle(lines))
    if inexact:
        query = (b"211 Found inexact matches, list follows (until terminating `.')" + crlf +
                 b"rock 0badcafe Other / Disc" + crlf + match + crlf + b"." + crlf)
    else:
        query = b"200 " + match + crlf
    return [
        b"201 OK, protocol version now: 3" + crlf,
        query,
        b"210 misc %s CD database entry follows (until terminating `.')" % name.encode() + crlf +
        entry + b"." + crlf,
        b"210 OK, site information follows (until terminating `.')" + crlf +
        b"cddb.example cddbp 8880 - N037.21 W121.55 Somewhere" + crlf +
        b"cddb.example http 80 /~cddb/cddb.cgi N037.21 W121.55 Somewhere" + crlf + b"." + crlf,
    ]


def http(body, framing, last):
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
    if framing == "length":
        return head + b"Content-Length: %d\r\n\r\n" % len(body) + body
    if framing == "chunked":
        data = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + 7]), body[i:i + 7]) for i in range(0, len(body), 7))
        return head + b"Transfer-Encoding: chunked\r\n\r\n" + data + b"0\r\n\r\n"
    # Until the close: only the last reply of a connection can be framed so.
    if last:
        return head + b"Connection: close\r\n\r\n" + body
    return http(body, "length", last)


def main():
    xmcd, out = sys.argv[1], sys.argv[2]
    reply_dir = os.path.join(out, "cddb_reply_fuzz")
    http_dir = os.path.join(out, "cddb_http_fuzz")
    os.makedirs(reply_dir, exist_ok=True)
    os.makedirs(http_dir, exist_ok=True)
    for i, name in enumerate(sorted(os.listdir(xmcd))):
        lines = entry_lines(os.path.join(xmcd, name))
        parts = replies(name, lines, inexact=i % 2 == 1)
        greeting = b"201 cddb.example CDDBP server v1.5.2PL0 ready at Mon Jan 01 00:00:00 2024\r\n"
        hello = b"200 Hello and welcome joe@host running Ripwell 2.00.\r\n"
        dialogue = greeting + parts[0] + hello + b"".join(parts[1:])
        with open(os.path.join(reply_dir, name), "wb") as f:
            f.write(dialogue)
        for framing in ("length", "chunked", "close"):
            text = b"".join(http(body, framing, k == len(parts) - 1) for k, body in enumerate(parts))
            with open(os.path.join(http_dir, "%s-%s" % (name, framing)), "wb") as f:
                f.write(text)


if __name__ == "__main__":
    main()
