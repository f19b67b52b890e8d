#!/usr/bin/env python3
"""A web server that misbehaves on purpose, for the transfer tests.

    fault_server.py STATE_FOLDER

Listens on a free 127.0.0.1 port and writes it to STATE_FOLDER/port. It also
holds a second port bound but never listening (connections to it are
refused) and writes that one to STATE_FOLDER/refused.port. Every request is
appended to STATE_FOLDER/requests.log as one line:
    METHOD PATH VERSION auth=<Authorization header or ->

Paths (anything else: 404 with a page):
    /missing.bin            404 with an HTML page of 6000 bytes
    /server-error.bin       500 with an HTML page of 6000 bytes
    /close-mid-body.bin     announces 100000 bytes, sends 40000, closes
    /short-length.bin       announces 10 bytes, sends 30, closes
    /changing.bin           6000 bytes whose content changes with every request
    /drip.bin               10000 bytes in 20 pieces of 500 ("A" to "T"), 0.1 s apart
    /auth/<name>            401 with a Basic challenge until an account is sent;
                            then 200 with the body "account=<user>:<password>"
    /garbage/status         a reply without any HTTP status line
    /garbage/headers        a status line, then header lines of junk (no colon,
                            a 70000-byte line, control bytes), then a 2000-byte body
    /garbage/length         "Content-Length: 12abc" and a 3000-byte body
    /endless.bin            200 without a length, then bytes until the client goes
    /stall/after-headers.bin  200 announcing 10000 bytes, then nothing: the
                            connection is held until the client closes it
    /stall/before-headers.bin the request is read, then nothing is sent: the
                            connection is held until the client closes it
    /kept/<name>            200 with the connection kept open (Connection: keep-alive);
                            further /kept/ requests on it are answered while each
                            comes within KEPT_IDLE seconds of the last answer, then
                            the server closes it unannounced, as a server does whose
                            keep-alive time-out has passed. Their log lines end in
                            " conn=<n>", the connection's number. Any other path
                            asked on a kept connection is answered as on its own.
Held connections are let go after HOLD_SECONDS at the latest, so that a
client that never gives up cannot pile up threads.
"""
import base64
import os
import socket
import socketserver
import sys
import threading
import time

STATE = sys.argv[1] if len(sys.argv) > 1 else "."
HOLD_SECONDS = 300
KEPT_IDLE = 0.5
log_lock = threading.Lock()
changing_counter = [0]
connection_counter = [0]


def log_request(line):
    with log_lock:
        with open(os.path.join(STATE, "requests.log"), "a") as f:
            f.write(line + "\n")


def page(status_text, size):
    head = ("<html><head><title>%s</title></head><body><h1>%s</h1><p>" % (status_text, status_text)).encode()
    tail = b"</p></body></html>\n"
    filler = b"x" * (size - len(head) - len(tail))
    return head + filler + tail


def response(status, body, extra=b"", length=None):
    if length is None:
        length = len(body)
    return (b"HTTP/1.0 " + status + b"\r\nServer: fault\r\nConnection: close\r\n"
            b"Content-Type: application/octet-stream\r\nContent-Length: " + str(length).encode() +
            b"\r\n" + extra + b"\r\n" + body)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        with log_lock:
            connection_counter[0] += 1
            self.number = connection_counter[0]
        try:
            path, headers = self.read_request()
            self.answer(path, headers)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def read_request(self, first=True):
        request_line = self.rfile.readline(65537).decode("latin-1").rstrip("\r\n")
        headers = {}
        if not request_line and not first:  # the client closed a kept connection
            return "", headers
        while True:
            line = self.rfile.readline(65537).decode("latin-1").rstrip("\r\n")
            if not line:
                break
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        parts = request_line.split()
        path = parts[1] if len(parts) > 1 else ""
        kept = " conn=%d" % self.number if path.startswith("/kept/") else ""
        log_request("%s auth=%s%s" % (request_line, headers.get("authorization", "-"), kept))
        return path, headers

    def keep(self, path):
        headers = {}
        while path.startswith("/kept/"):
            body = ("kept:%s;" % path).encode("latin-1") * 200
            self.send(b"HTTP/1.0 200 OK\r\nServer: fault\r\nConnection: keep-alive\r\n"
                      b"Content-Type: application/octet-stream\r\nContent-Length: " +
                      str(len(body)).encode() + b"\r\n\r\n" + body)
            self.request.settimeout(KEPT_IDLE)
            try:
                path, headers = self.read_request(first=False)
            except OSError:  # idle too long: closed unannounced in finish()
                return
            self.request.settimeout(None)
        if path:  # another path on the kept connection: answered as on its own
            self.answer(path, headers)

    def finish(self):
        # Close gracefully: end our side, then wait for the client to close
        # its own. A close with the client's bytes still unread would reset
        # the connection under a reply the client is still reading.
        try:
            super().finish()
            self.request.shutdown(socket.SHUT_WR)
            self.request.settimeout(5)
            while self.request.recv(65536):
                pass
        except OSError:
            pass

    def hold(self):
        # Neither answer nor close: wait for the client to give up (its
        # close reads as end of stream here).
        deadline = time.monotonic() + HOLD_SECONDS
        try:
            while time.monotonic() < deadline:
                self.request.settimeout(max(0.1, deadline - time.monotonic()))
                if not self.request.recv(65536):
                    return
        except OSError:
            pass

    def send(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def answer(self, path, headers):
        if path == "/missing.bin":
            self.send(response(b"404 Not Found", page("404 Not Found", 6000)))
        elif path == "/server-error.bin":
            self.send(response(b"500 Internal Server Error", page("500 Internal Server Error", 6000)))
        elif path == "/close-mid-body.bin":
            self.send(response(b"200 OK", b"c" * 40000, length=100000))
        elif path == "/short-length.bin":
            self.send(response(b"200 OK", b"s" * 30, length=10))
        elif path == "/changing.bin":
            with log_lock:
                changing_counter[0] += 1
                n = changing_counter[0]
            self.send(response(b"200 OK", (b"%08d" % n) * 750))
        elif path == "/drip.bin":
            self.send(response(b"200 OK", b"", length=10000))
            for i in range(20):
                time.sleep(0.1)
                self.send(bytes([65 + i]) * 500)
        elif path.startswith("/auth/"):
            auth = headers.get("authorization", "")
            if not auth.lower().startswith("basic "):
                self.send(response(b"401 Unauthorized", page("401 Unauthorized", 600),
                                   extra=b'WWW-Authenticate: Basic realm="updates"\r\n'))
                return
            account = base64.b64decode(auth[6:]).decode("latin-1")
            self.send(response(b"200 OK", ("account=%s" % account).encode("latin-1")))
        elif path == "/garbage/status":
            self.send(b"\x00\x01\xfe garbage instead of a status line\r\n\x7f\x80\r\n\r\n" + b"g" * 500)
        elif path == "/garbage/headers":
            self.send(b"HTTP/1.0 200 OK\r\nthis line has no colon\r\n" + b"X-Long: " + b"L" * 70000 +
                      b"\r\n\x01\x02\x03: \xff\xfe\r\nContent-Length: 2000\r\n\r\n" + b"h" * 2000)
        elif path == "/garbage/length":
            self.send(b"HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\nConnection: close\r\n\r\n" + b"n" * 3000)
        elif path == "/endless.bin":
            self.send(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
            chunk = b"e" * 65536
            while True:
                self.send(chunk)
        elif path == "/stall/after-headers.bin":
            self.send(b"HTTP/1.0 200 OK\r\nServer: fault\r\nContent-Type: application/octet-stream\r\n"
                      b"Content-Length: 10000\r\n\r\n")
            self.hold()
        elif path == "/stall/before-headers.bin":
            self.hold()
        elif path.startswith("/kept/"):
            self.keep(path)
        else:
            self.send(response(b"404 Not Found", page("404 Not Found", 6000)))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def write_port(name, port):
    tmp = os.path.join(STATE, name + ".tmp")
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, os.path.join(STATE, name))


def main():
    # Bound but not listening: the kernel refuses every connection to it, and
    # no other program can take the port while we hold it.
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    server = Server(("127.0.0.1", 0), Handler)
    write_port("refused.port", refused.getsockname()[1])
    write_port("port", server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
