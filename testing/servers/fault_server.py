#!/usr/bin/env python3
"""A web server that misbehaves on purpose, for the transfer tests.

    fault_server.py STATE_FOLDER

Listens on a free 127.0.0.1 port and writes it to STATE_FOLDER/port. It also
holds a second port bound but never listening (connections to it are
refused) and writes that one to STATE_FOLDER/refused.port. Every request is
appended to STATE_FOLDER/requests.log as one line when it arrives:
    METHOD PATH VERSION auth=<Authorization header or ->
and one more when its answer has ended (or the client went away):
    sent PATH range=<Range header or -> status=<status code or -> bytes=<bytes written>
where the bytes are everything written for the answer, headers included (for
a /kept/ connection: everything written on it, under its first request).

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
    /resume/<any>/<mode>.bin  a file of RESUME_SIZE bytes (16 MB, resume_body()),
                            cut at 90 % on the first request for that exact
                            path: 200 announcing the whole length, then the
                            connection is closed. <any> lets each test have
                            its own first request. The modes:
        cut                 afterwards a Range "bytes=N-" gets 206 with
                            "Content-Range: bytes N-(size-1)/size" and the
                            rest; a request without Range the whole file
        stall-cut           the same, but the first answer holds the line
                            after its 90 % instead of closing it
        ignores-range       every answer is 200 with the whole file
        wrong-tail          a Range gets 206 and a matching Content-Range,
                            but every byte of the rest inverted; a request
                            without Range the whole file, right
        wrong-range         a Range "bytes=N-" gets 206 for bytes N+1 to the
                            end, as its Content-Range says; a request without
                            Range the whole file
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
RESUME_SIZE = 16 * 1024 * 1024
KEPT_IDLE = 0.5
log_lock = threading.Lock()
changing_counter = [0]
connection_counter = [0]
resume_requests = {}  # path -> requests so far
_resume_body = []


def resume_body():
    """The /resume/ files' bytes: 64 KB blocks of (i * 7) % 251, each block
    starting with its number (4 bytes, big-endian), so that a piece in the
    wrong place changes the CRC."""
    if not _resume_body:
        base = bytes((i * 7) % 251 for i in range(65536))
        _resume_body.append(b"".join(k.to_bytes(4, "big") + base[4:]
                                     for k in range(RESUME_SIZE // 65536)))
    return _resume_body[0]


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
            self.written = 0
            self.first_bytes = b""
            try:
                self.answer(path, headers)
            finally:
                log_request("sent %s range=%s status=%s bytes=%d" % (
                    path, headers.get("range", "-"), self.status_of(), self.written))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def status_of(self):
        status = getattr(self, "first_bytes", b"").split(b" ")
        return status[1].decode("latin-1") if len(status) > 1 and status[0].startswith(b"HTTP/") else "-"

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
        if not self.written:
            self.first_bytes = data[:32]
        self.wfile.write(data)
        self.wfile.flush()
        self.written += len(data)

    def answer_resume(self, path, headers):
        mode = path.rsplit("/", 1)[-1][:-len(".bin")]
        body = resume_body()
        with log_lock:
            number = resume_requests.get(path, 0) + 1
            resume_requests[path] = number
        if number == 1:
            cut = len(body) * 9 // 10
            self.send(response(b"200 OK", body[:cut], length=len(body)))
            if mode == "stall-cut":
                self.hold()
            return
        wanted = headers.get("range", "")
        start = None
        if wanted.startswith("bytes=") and wanted.endswith("-") and wanted[6:-1].isdigit():
            start = int(wanted[6:-1])
        if mode == "ignores-range" or start is None:
            self.send(response(b"200 OK", body))
        elif start >= len(body):
            self.send(response(b"416 Range Not Satisfiable", b"",
                               extra=b"Content-Range: bytes */%d\r\n" % len(body)))
        elif mode == "wrong-range":
            start += 1
            self.send(response(b"206 Partial Content", body[start:],
                               extra=b"Content-Range: bytes %d-%d/%d\r\n" % (start, len(body) - 1, len(body))))
        else:
            rest = body[start:]
            if mode == "wrong-tail":
                rest = rest.translate(bytes(255 - i for i in range(256)))
            self.send(response(b"206 Partial Content", rest,
                               extra=b"Content-Range: bytes %d-%d/%d\r\n" % (start, len(body) - 1, len(body))))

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
        elif (path.startswith("/resume/") and path.count("/") == 3 and
              path.rsplit("/", 1)[-1] in ("cut.bin", "stall-cut.bin", "ignores-range.bin", "wrong-tail.bin",
                                          "wrong-range.bin")):
            self.answer_resume(path, headers)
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
