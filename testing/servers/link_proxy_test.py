#!/usr/bin/env python3
"""Checks link_proxy.py: a transfer through it takes the time the link it
emulates would take, and its bytes arrive unchanged.

A small HTTP/1.1 server of the test's own answers on loopback; curl fetches
through the proxy, once per case on a fresh connection, then twice on one
kept-open connection. Expected times: one round trip for the handshake, one
for the request and its answer, and the answer's bytes over the bandwidth.
"""
import hashlib
import http.server
import os
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 0.15    # of the expected time
SLACK = 0.06        # seconds: curl's start and loopback itself


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"   # keeps the connection, as nginx does
    bodies = {}

    def do_GET(self):
        body = self.bodies.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def start_proxy(target_port, rtt_ms, mbit, log):
    proxy = subprocess.Popen(
        [sys.executable, os.path.join(HERE, "link_proxy.py"), "--target-port",
         str(target_port), "--rtt-ms", str(rtt_ms), "--mbit", str(mbit), "--log", log],
        stdout=subprocess.PIPE, text=True)
    return proxy, int(proxy.stdout.readline())


def curl(port, paths, folder):
    args = ["curl", "-s", "-f", "--noproxy", "*", "-w", "%{time_total} %{num_connects}\\n"]
    outputs = []
    for i, path in enumerate(paths):
        out = os.path.join(folder, "out-%d" % i)
        outputs.append(out)
        args += ["-o", out, "http://127.0.0.1:%d%s" % (port, path)]
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.split("\n")
    times = [tuple(l.split()) for l in lines if l.strip()]
    return [(float(t), int(c)) for t, c in times], outputs


def read_stats(path):
    with open(path) as f:
        return {k: float(v) for k, v in (line.split() for line in f)}


def main():
    failures = []
    sizes = {"/small": 2000, "/half-mb": 512 * 1024, "/two-mb": 2 * 1024 * 1024}
    for path, size in sizes.items():
        Handler.bodies[path] = os.urandom(size)
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    target = server.server_address[1]

    # rtt ms, Mbit/s (0: none), path
    cases = [
        (0, 0, "/two-mb"),
        (40, 16, "/two-mb"),
        (40, 16, "/small"),
        (100, 0, "/half-mb"),
        (200, 16, "/half-mb"),
        (40, 4, "/half-mb"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "stats")
        for rtt_ms, mbit, path in cases:
            proxy, port = start_proxy(target, rtt_ms, mbit, log)
            try:
                [(took, connects)], [out] = curl(port, [path], folder)
                size = len(Handler.bodies[path])
                expected = 2 * rtt_ms / 1000 + (size * 8 / (mbit * 1e6) if mbit else 0)
                ok = abs(took - expected) <= expected * TOLERANCE + SLACK
                same = open(out, "rb").read() == Handler.bodies[path]
                print("rtt %3d ms, %2s Mbit/s, %-8s: %.3f s, expected %.3f s%s%s" %
                      (rtt_ms, mbit or "-", path, took, expected, "" if ok else "  OUT OF TOLERANCE",
                       "" if same else "  BYTES DIFFER"))
                if not ok or not same:
                    failures.append((rtt_ms, mbit, path))
            finally:
                proxy.terminate()
                proxy.wait()

        # Two requests on one kept-open connection: the second costs no
        # handshake, and the proxy counts one connection and every byte.
        proxy, port = start_proxy(target, 100, 0, log)
        try:
            times, outs = curl(port, ["/small", "/half-mb"], folder)
            second, connects = times[1]
            ok = abs(second - 0.1) <= 0.1 * TOLERANCE + SLACK and connects == 0
            time.sleep(0.3)  # the stats are written when the connection closes
            stats = read_stats(log)
            body = sum(len(Handler.bodies[p]) for p in ("/small", "/half-mb"))
            counted = stats["connections"] == 1 and body < stats["down"] < body + 1000
            same = all(open(o, "rb").read() == Handler.bodies[p]
                       for o, p in zip(outs, ["/small", "/half-mb"]))
            print("kept-open connection, rtt 100 ms: second file %.3f s on %d new connections;"
                  " proxy counted %d connections, %d bytes down" %
                  (second, connects, stats["connections"], stats["down"]))
            if not (ok and counted and same):
                failures.append("kept-open")
        finally:
            proxy.terminate()
            proxy.wait()
    server.shutdown()
    if failures:
        print("failed:", failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
