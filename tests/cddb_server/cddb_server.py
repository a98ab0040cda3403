#!/usr/bin/env python3
"""A CDDB server of the project's own, for tests: cddbp and the HTTP form
on 127.0.0.1, entries from fixture files, and the faults a test asks for.

    cddb_server.py --db DIR --log FILE [--config FILE]

DIR holds DIR/<category>/<discid> entry files (the standard form of the
archive). The server prints "cddbp <port>" and "http <port>" on standard
output once it listens, and ends when standard input closes (the test that
started it has gone) or on SIGTERM. Every command it receives is appended to
the log, one JSON object a line:
    {"via": "cddbp", "line": "cddb hello ..."}
    {"via": "http", "method": "GET", "target": "...", "version": "HTTP/1.1",
     "headers": {...}, "cmd": "...", "hello": "...", "proto": "..."}

The configuration (JSON) may hold:
    "greeting": "201"              code of the cddbp banner
    "proto_max": 6                 highest level; "proto N" above it gives 501
    "hello": "431"                 code of the hello reply
    "inexact": {"<discid>": ["rock 0a0b0c0d Artist / Title", ...]}
    "faults": {"<command>": FAULT}  command: greeting, proto, hello, query,
                                   read, sites
    "framing": "length" | "chunked" | "close"   HTTP reply bodies
    "chunk_size": 7                bytes per chunk with "chunked"
    "interim": true                a "100 Continue" before every HTTP reply
    "http_status": {"<command>": [404, "Not Found"]}
    "http_close_after": 2          close the HTTP connection after n replies
    "http_raw": {"<command>": "HTTP/1.1 200 OK\r\n..."}   the whole HTTP reply
                                   to that command, bytes as they stand; the
                                   connection stays open for the next request
A FAULT is an object with one or more of:
    "reply": ["403 Database entry is corrupt."]   lines sent instead
    "raw": "text"                  bytes sent instead, as they stand
    "close": true                  close without a reply
    "close_after": true            close right after the reply (cddbp)
    "close_after_lines": n         send n lines of the reply, then close
    "hang": true                   never answer (until the client goes)
    "until": "path"                wait before the reply until the file
                                   exists (the test makes it when it is ready)
    "stall_after_lines": n         send n lines of the reply, then never
                                   another (until the client goes)
    "signal": "path"               with "stall_after_lines": the file made
                                   once the lines sent have reached the client
    "times": n                     the fault holds for the first n uses only
"""

import argparse
import fcntl
import json
import os
import socket
import struct
import sys
import termios
import threading
import time
import urllib.parse

LOG_LOCK = threading.Lock()


class Server:
    def __init__(self, db, log, config):
        self.db = db
        self.log = log
        self.config = config
        self.fault_uses = {}
        self.lock = threading.Lock()

    def record(self, entry):
        with LOG_LOCK:
            with open(self.log, "a", encoding="latin-1") as f:
                f.write(json.dumps(entry) + "\n")

    def fault(self, command):
        fault = self.config.get("faults", {}).get(command)
        if fault is None:
            return None
        with self.lock:
            used = self.fault_uses.get(command, 0)
            self.fault_uses[command] = used + 1
        if "times" in fault and used >= fault["times"]:
            return None
        return fault

    # --- the database -------------------------------------------------------------------------

    def entries(self, discid):
        found = []
        if not os.path.isdir(self.db):
            return found
        for category in sorted(os.listdir(self.db)):
            path = os.path.join(self.db, category, discid)
            if os.path.isfile(path):
                found.append((category, discid, self.dtitle(path)))
        return found

    @staticmethod
    def dtitle(path):
        value = ""
        with open(path, "rb") as f:
            for raw in f:
                line = raw.decode("latin-1").rstrip("\r\n")
                if line.upper().startswith("DTITLE="):
                    value += line[7:]
        return value

    # --- commands: (command name, reply lines) ----------------------------------------------

    def execute(self, line, state):
        words = line.split()
        if not words:
            return "other", ["500 Unrecognized command."]
        verb = words[0].lower()
        if verb == "proto":
            if len(words) == 1:
                return "proto", ["200 CDDB protocol level: current %d, supported %d"
                                 % (state["proto"], self.config.get("proto_max", 6))]
            try:
                level = int(words[1])
            except ValueError:
                return "proto", ["500 Command syntax error."]
            if level < 1 or level > self.config.get("proto_max", 6):
                return "proto", ["501 Illegal protocol level."]
            state["proto"] = level
            return "proto", ["201 OK, protocol version now: %d" % level]
        if verb == "sites":
            return "sites", ["210 OK, site information follows (until terminating `.')",
                             "127.0.0.1 cddbp 8880 - N000.00 W000.00 Test site",
                             "127.0.0.1 http 80 /~cddb/cddb.cgi N000.00 W000.00 Test site", "."]
        if verb == "quit":
            return "quit", ["230 test.server Closing connection.  Goodbye."]
        if verb != "cddb" or len(words) < 2:
            return "other", ["500 Unrecognized command."]
        sub = words[1].lower()
        if sub == "hello":
            code = self.config.get("hello", "200")
            if code == "200" and len(words) >= 6:
                state["hello"] = True
                return "hello", ["200 Hello and welcome %s@%s running %s %s." % tuple(words[2:6])]
            if code == "200":
                return "hello", ["431 Handshake not successful, closing connection."]
            return "hello", [code + " Handshake reply."]
        if not state["hello"]:
            return sub, ["409 No handshake."]
        if sub == "query":
            if len(words) < 4:
                return "query", ["500 Command syntax error."]
            discid = words[2].lower()
            found = self.entries(discid)
            if len(found) == 1:
                return "query", ["200 %s %s %s" % found[0]]
            if len(found) > 1:
                code = "210 Found exact matches" if state["proto"] >= 4 else "211 Found inexact matches"
                return "query", [code + ", list follows (until terminating `.')"] + \
                    ["%s %s %s" % f for f in found] + ["."]
            inexact = self.config.get("inexact", {}).get(discid)
            if inexact:
                return "query", ["211 Found inexact matches, list follows (until terminating `.')"] + \
                    list(inexact) + ["."]
            return "query", ["202 No match for disc ID %s." % discid]
        if sub == "read":
            if len(words) < 4:
                return "read", ["500 Command syntax error."]
            category, discid = words[2], words[3].lower()
            path = os.path.join(self.db, category, discid)
            if "/" in category or ".." in category or not os.path.isfile(path):
                return "read", ["401 %s %s No such CD entry in database." % (category, discid)]
            with open(path, "rb") as f:
                lines = [raw.decode("latin-1").rstrip("\r\n") for raw in f]
            return "read", ["210 %s %s CD database entry follows (until terminating `.')"
                            % (category, discid)] + lines + ["."]
        return sub, ["500 Unrecognized command."]

    # --- sending with faults ------------------------------------------------------------------

    def send_reply(self, send, command, lines, conn=None):
        """Sends the reply of one command through send(bytes); False when the
        connection is to end, "hang" when it is to stay silent."""
        fault = self.fault(command) or {}
        if fault.get("hang"):
            return "hang"
        if "until" in fault:
            while not os.path.exists(fault["until"]):
                time.sleep(0.001)
        if fault.get("close"):
            return False
        if "raw" in fault:
            send(fault["raw"].encode("latin-1"))
            return not fault.get("close_after")
        if "reply" in fault:
            lines = list(fault["reply"])
        limit = fault.get("close_after_lines")
        stall = fault.get("stall_after_lines")
        for i, line in enumerate(lines):
            if limit is not None and i >= limit:
                return False
            if stall is not None and i >= stall:
                self.stalled(conn, fault.get("signal"))
                return "hang"
            send((line + "\r\n").encode("latin-1"))
        return not fault.get("close_after")

    @staticmethod
    def stalled(conn, signal):
        """Waits until the client's side has taken every byte sent (nothing
        left unacknowledged), then makes the signal file."""
        if conn is not None:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                queued = struct.unpack("i", fcntl.ioctl(conn.fileno(), termios.TIOCOUTQ, b"\0" * 4))[0]
                if queued == 0:
                    break
                time.sleep(0.001)
        if signal:
            with open(signal, "w", encoding="latin-1"):
                pass

    # --- cddbp --------------------------------------------------------------------------------

    def serve_cddbp(self, conn):
        state = {"proto": 1, "hello": False}
        reader = conn.makefile("rb")

        def send(data):
            conn.sendall(data)

        code = self.config.get("greeting", "201")
        outcome = self.send_reply(send, "greeting",
                                  ["%s test.server CDDBP server v1.5.2PL0 ready at %s"
                                   % (code, time.strftime("%a %b %d %H:%M:%S %Y"))], conn)
        if outcome == "hang":
            self.hang(conn)
            return
        if not outcome:
            return
        for raw in reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            self.record({"via": "cddbp", "line": line})
            command, lines = self.execute(line, state)
            outcome = self.send_reply(send, command, lines, conn)
            if outcome == "hang":
                self.hang(conn)
                return
            if not outcome or command == "quit":
                return

    @staticmethod
    def hang(conn):
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass

    # --- HTTP ---------------------------------------------------------------------------------

    def serve_http(self, conn):
        reader = conn.makefile("rb")
        replies = 0
        while True:
            request = reader.readline()
            if not request:
                return
            request = request.decode("latin-1").rstrip("\r\n")
            if not request:
                continue
            headers = {}
            while True:
                raw = reader.readline()
                if not raw:
                    return
                text = raw.decode("latin-1").rstrip("\r\n")
                if not text:
                    break
                name, _, value = text.partition(":")
                headers[name.strip()] = value.strip()
            parts = request.split(" ")
            method, target, version = (parts + ["", "", ""])[:3]
            query = urllib.parse.urlsplit(target).query
            params = urllib.parse.parse_qs(query, keep_blank_values=True, encoding="latin-1")
            cmd = params.get("cmd", [""])[0]
            hello = params.get("hello", [""])[0]
            proto = params.get("proto", ["1"])[0]
            self.record({"via": "http", "method": method, "target": target, "version": version,
                         "headers": headers, "cmd": cmd, "hello": hello, "proto": proto})
            state = {"proto": 1, "hello": False}
            try:
                state["proto"] = int(proto)
            except ValueError:
                pass
            hello_words = hello.split()
            if len(hello_words) == 4:
                state["hello"] = True
            command, lines = self.execute(cmd, state)
            raw = self.config.get("http_raw", {}).get(command)
            if raw is not None:
                conn.sendall(raw.encode("latin-1"))
                replies += 1
                continue
            status = self.config.get("http_status", {}).get(command)
            keep = not self.send_http(conn, command, lines, status, headers)
            replies += 1
            limit = self.config.get("http_close_after")
            if not keep or (limit is not None and replies >= limit):
                return

    def send_http(self, conn, command, lines, status, request_headers):
        """One HTTP reply; True when the connection is to close after it."""
        chunks = []
        outcome = self.send_reply(chunks.append, command, lines, conn)
        if outcome == "hang":
            self.hang(conn)
            return True
        body = b"".join(chunks)
        # A reply cut off by a fault announces the whole body and then ends
        # the connection inside it.
        truncated = outcome is False
        announced = len(b"".join((line + "\r\n").encode("latin-1") for line in lines)) if truncated \
            else len(body)
        framing = self.config.get("framing", "length")
        code, reason = (status or [200, "OK"])
        if self.config.get("interim"):
            conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\n" % (code, reason)
        closing = framing == "close" or outcome is False or \
            request_headers.get("Connection", "").lower() == "close"
        if framing == "chunked":
            head += "Transfer-Encoding: chunked\r\n"
            size = self.config.get("chunk_size", 7)
            data = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + size]), body[i:i + size])
                            for i in range(0, len(body), size))
            if not truncated:
                data += b"0\r\n\r\n"
        elif framing == "close":
            data = body
        else:
            head += "Content-Length: %d\r\n" % announced
            data = body
        if closing and framing != "close" and not truncated:
            head += "Connection: close\r\n"
        conn.sendall(head.encode("latin-1") + b"\r\n" + data)
        return closing


def serve(listener, handler):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        # Each line goes out as it is written, as from a server that writes
        # whole replies: held back for the client's delayed acknowledgement
        # (Nagle), the lines of an entry would wait 40 ms for it.
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def run(conn=conn):
            try:
                handler(conn)
            except OSError:
                pass
            finally:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                conn.close()

        threading.Thread(target=run, daemon=True).start()


def listen():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--db", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--config")
    args = parser.parse_args()
    config = {}
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            config = json.load(f)
    server = Server(args.db, args.log, config)
    cddbp, http = listen(), listen()
    for listener, handler in ((cddbp, server.serve_cddbp), (http, server.serve_http)):
        threading.Thread(target=serve, args=(listener, handler), daemon=True).start()
    print("cddbp %d" % cddbp.getsockname()[1])
    print("http %d" % http.getsockname()[1], flush=True)
    # Ends with the test that started it.
    sys.stdin.read()


if __name__ == "__main__":
    main()
