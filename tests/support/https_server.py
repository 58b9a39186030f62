#!/usr/bin/env python3
"""HTTPS server on loopback for the crash-reporter tests.

Binds 127.0.0.1 on a free port and writes that port to DIR/port. Every request
it receives is written, in arrival order, to DIR/request-NNNN.json (method,
path, headers in order, body as base64) before it is answered, so a test can
wait for a request without racing the reply. The first request can be held
back: its answer waits until DIR/release exists or --hold-first-ms has passed;
--hold-all-ms holds every answer that way. With --close-without-answer the
connection is closed once the request is in, with no answer at all. With
--endless-answer the answer announces 100 MB and never ends: its body is "x"
after "x", at --answer-bytes-per-second (0: as fast as the client takes them),
until the client goes.

With --other-listeners the server also listens on a second HTTPS port and on
a plain-HTTP port (written to DIR/other-ports as "<https port> <http port>"),
which record what reaches them as the first port does, each record naming
its listener ("main", "other" or "plain"). While DIR/redirect exists (JSON:
"status", "location"), the first port answers every request to
/api/16/store/ with that redirect instead; "{port}", "{other_port}" and
"{plain_port}" in the location stand for the ports.

The server ends by itself after --lifetime-s seconds or as soon as the process
that started it is gone, so a crashed test never leaves it behind.
"""

import argparse
import base64
import http.server
import json
import os
import ssl
import sys
import threading
import time


def write_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default='{"id":"quorvane-test"}')
    parser.add_argument("--hold-first-ms", type=int, default=0)
    parser.add_argument("--hold-all-ms", type=int, default=0)
    parser.add_argument("--close-without-answer", action="store_true")
    parser.add_argument("--endless-answer", action="store_true")
    parser.add_argument("--answer-bytes-per-second", type=int, default=0)
    parser.add_argument("--other-listeners", action="store_true")
    parser.add_argument("--lifetime-s", type=int, default=600)
    args = parser.parse_args()

    lock = threading.Lock()
    counter = [0]
    release_path = os.path.join(args.dir, "release")
    redirect_path = os.path.join(args.dir, "redirect")
    ports = {}
    log = open(os.path.join(args.dir, "server.log"), "a", encoding="utf-8", buffering=1)

    class Handler(http.server.BaseHTTPRequestHandler):
        # HTTP/1.1 so that "Expect: 100-continue" is answered.
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *values):
            log.write("%s %s\n" % (self.address_string(), format % values))

        def do_POST(self):
            self.record_and_answer()

        def do_GET(self):
            self.record_and_answer()

        def redirect(self):
            """The redirect to answer with, or None."""
            if self.server.listener != "main" or self.path != "/api/16/store/":
                return None
            try:
                with open(redirect_path, encoding="utf-8") as f:
                    rule = json.load(f)
            except (OSError, ValueError):
                return None
            location = rule["location"]
            for name, port in ports.items():
                location = location.replace("{%s}" % name, str(port))
            return rule["status"], location

        def record_and_answer(self):
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length) if length > 0 else b""

            with lock:
                counter[0] += 1
                number = counter[0]
                record = {
                    "number": number,
                    "listener": self.server.listener,
                    "method": self.command,
                    "path": self.path,
                    "headers": [[name, value] for name, value in self.headers.items()],
                    "body_base64": base64.b64encode(body).decode("ascii"),
                }
                write_atomically(os.path.join(args.dir, "request-%04d.json" % number), json.dumps(record))

            hold_ms = args.hold_all_ms if args.hold_all_ms > 0 else (args.hold_first_ms if number == 1 else 0)
            if hold_ms > 0:
                end = time.monotonic() + hold_ms / 1000.0
                while time.monotonic() < end and not os.path.exists(release_path):
                    time.sleep(0.01)

            if args.close_without_answer:
                self.close_connection = True
                return

            redirect = self.redirect()
            if redirect is not None:
                self.send_response(redirect[0])
                self.send_header("Location", redirect[1])
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.flush()
                self.close_connection = True
                return

            if args.endless_answer:
                self.send_endless_answer()
                return

            answer = args.body.encode("utf-8")
            self.send_response(args.status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(answer)
            self.wfile.flush()
            self.close_connection = True

        def send_endless_answer(self):
            self.close_connection = True
            self.send_response(args.status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(100 * 1000 * 1000))
            self.send_header("Connection", "close")
            self.end_headers()
            rate = args.answer_bytes_per_second
            # A twentieth of the rate every 50 ms, or large pieces without a pause.
            piece = b"x" * (max(1, rate // 20) if rate > 0 else 16384)
            try:
                while True:
                    self.wfile.write(piece)
                    self.wfile.flush()
                    if rate > 0:
                        time.sleep(0.05)
            except (OSError, ValueError):
                log.write("the client left the endless answer\n")

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    def listen(listener, tls):
        made = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        made.daemon_threads = True
        made.listener = listener
        if tls:
            made.socket = context.wrap_socket(made.socket, server_side=True)
        return made

    server = listen("main", True)
    ports["port"] = server.server_address[1]

    if args.other_listeners:
        others = [listen("other", True), listen("plain", False)]
        ports["other_port"] = others[0].server_address[1]
        ports["plain_port"] = others[1].server_address[1]
        for other in others:
            threading.Thread(target=other.serve_forever, daemon=True).start()
        write_atomically(os.path.join(args.dir, "other-ports"), "%d %d" % (ports["other_port"], ports["plain_port"]))

    parent = os.getppid()
    started = time.monotonic()

    def watchdog():
        while time.monotonic() - started < args.lifetime_s and os.getppid() == parent:
            time.sleep(0.2)
        log.write("stopping by itself\n")
        os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()

    write_atomically(os.path.join(args.dir, "port"), str(server.server_address[1]))

    try:
        server.serve_forever()
    except Exception as problem:  # a broken handshake must not stop the others
        log.write("server stopped: %r\n" % (problem,))
        sys.exit(1)


if __name__ == "__main__":
    main()
