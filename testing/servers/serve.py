#!/usr/bin/env python3
"""Starts and stops the test servers on loopback, for CTest fixtures and benchmarks.

    serve.py start KIND BUILD [WWW]     KIND: nginx, proxy or fault
    serve.py start nginx BUILD WWW --limit-rate BYTES
    serve.py stop KIND BUILD

Each server gets a free 127.0.0.1 port chosen now and keeps its state under
BUILD/servers/KIND/: the port in "port", its pid in "pid", its logs. nginx
serves the folder WWW when given (a published server tree), else the tree
BUILD/servers/www, generated here, also over TLS on one port per test
certificate ("tls.port" and others; certificates and the test authority in
BUILD/servers/tls/). Starting a kind that is already running
restarts it; stopping one that is not running does nothing. With
--limit-rate, nginx's first port sends every file at most BYTES a second, so
that a client's transfers stay on screen for a person to watch (the demo).
"""
import os
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def pattern_bytes(size, seed):
    """Deterministic bytes that differ per file and expose shifted or lost blocks."""
    block = bytes((i * 7 + seed + (i >> 8)) & 0xFF for i in range(65536))
    out = bytearray()
    while len(out) < size:
        out += block
        block = block[1:] + block[:1]
    return bytes(out[:size])


# The generated tree: path relative to the server root -> size in bytes.
TREE = {
    "empty.bin": 0,
    "small.txt": None,  # a line of text
    "exact-1023.bin": 1023,
    "exact-1024.bin": 1024,
    "catalogue-4999.bin": 4999,
    "catalogue-5000.bin": 5000,
    "pattern-300k.bin": 300 * 1024 + 17,
    "pattern-3m.bin": 3 * 1024 * 1024 + 5,
    "folder/sub/nested.bin": 70000,
    "with space/file name.bin": 3000,
}


def make_tree(www):
    for seed, (relative, size) in enumerate(sorted(TREE.items())):
        path = os.path.join(www, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = b"Served by the test web server.\r\n" if size is None else pattern_bytes(size, seed)
        if os.path.exists(path) and os.path.getsize(path) == len(data):
            continue
        with open(path, "wb") as f:
            f.write(data)


def state_dir(build, kind):
    path = os.path.join(os.path.abspath(build), "servers", kind)
    os.makedirs(path, exist_ok=True)
    return path


def read_pid(state):
    try:
        with open(os.path.join(state, "pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def is_ours(pid, state):
    """True when the pid still belongs to a server started for this state folder."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return state.encode() in f.read()
    except OSError:
        return False


def stop(kind, build):
    state = state_dir(build, kind)
    pid = read_pid(state)
    if pid and is_ours(pid, state):
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not is_ours(pid, state):
                break
            time.sleep(0.05)
        else:
            os.kill(pid, signal.SIGKILL)
    for name in ("pid", "port", "refused.port", "slow.port") + tuple(
            n + ".port" for n in TLS_CERTIFICATES):
        try:
            os.remove(os.path.join(state, name))
        except FileNotFoundError:
            pass


def spawn(argv, state):
    log = open(os.path.join(state, "output.log"), "ab")
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, close_fds=True)
    with open(os.path.join(state, "pid"), "w") as f:
        f.write("%d\n" % process.pid)
    return process


def write_port(state, port, name="port"):
    tmp = os.path.join(state, name + ".tmp")
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, os.path.join(state, name))


NGINX_CONF = """daemon off;
master_process off;
worker_processes 1;
pid {state}/nginx.pid;
error_log {state}/error.log warn;
events {{ worker_connections 64; }}
http {{
  # The combined format and the connection's number, so that a test can
  # tell which requests shared a kept-open connection.
  log_format qv '$remote_addr - $remote_user [$time_local] "$request" $status '
                '$body_bytes_sent "$http_referer" "$http_user_agent" c$connection';
  access_log {state}/access.log qv;
  client_body_temp_path {state}/tmp-body;
  proxy_temp_path {state}/tmp-proxy;
  fastcgi_temp_path {state}/tmp-fastcgi;
  uwsgi_temp_path {state}/tmp-uwsgi;
  scgi_temp_path {state}/tmp-scgi;
  default_type application/octet-stream;
  sendfile on;
  server {{
    listen 127.0.0.1:{port};
    root {www};
{limit}  }}
  # The same tree on a second port where catalogues and directory maps
  # (names ending in ".in_") trickle, so that a client stays long enough in
  # those steps for a test to act there; everything else comes at full speed.
  server {{
    listen 127.0.0.1:{slow_port};
    root {www};
    location ~ \\.in_$ {{
      limit_rate {slow_rate};
    }}
  }}
{tls_servers}}}
"""

# The same tree over TLS on a port of its own per certificate (see
# make_certificates): the port goes to "<name>.port". Below /to-plain/ every
# name is sent away to plain HTTP on the first port, as a server that
# gave up its HTTPS might.
TLS_SERVER = """  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {tls}/{name}.pem;
    ssl_certificate_key {tls}/{name}.key;
    root {www};
    location /to-plain/ {{
      return 301 http://127.0.0.1:{plain_port}/plain-after-redirect.txt;
    }}
  }}
"""

# Server certificate -> (authority that signs it, name it is for, validity).
# "tls" is the good one; each other one fails in one way. "tls-for-proxy"
# is a second good one for requests through the proxy: Wine looks up kept
# connections by name and port alone, so a proxied request to the "tls"
# port would take a connection a direct one kept and never reach the proxy.
TLS_CERTIFICATES = {
    "tls": ("authority", "localhost", "valid"),
    "tls-for-proxy": ("authority", "localhost", "valid"),
    "tls-other-name": ("authority", "other-name.invalid", "valid"),
    "tls-expired": ("authority", "localhost", "expired"),
    "tls-unknown-authority": ("unknown-authority", "localhost", "valid"),
}

OPENSSL_CA_CONF = """[ ca ]
default_ca = test_ca
[ test_ca ]
database = {tls}/index.txt
new_certs_dir = {tls}/issued
rand_serial = yes
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
[ any_name ]
commonName = supplied
[ server ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:$ENV::QV_CERT_NAME
"""

# Bytes per second of the slow port's ".in_" files.
SLOW_RATE = 4096

PROXY_CONF = """Port {port}
Listen 127.0.0.1
Timeout 60
LogFile "{state}/tinyproxy.log"
LogLevel Info
MaxClients 20
Allow 127.0.0.1
ViaProxyName "qvtest"
"""


def openssl(*args, env=None):
    subprocess.run(("openssl",) + args, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


def make_certificates(tls):
    """The test authority ("authority.pem", and "authority.der" for the Wine
    prefix's Root store), a second authority no one trusts, and the server
    certificates of TLS_CERTIFICATES, each "<name>.pem" with "<name>.key".
    Made once per build folder and kept, so that the prefix gets one test
    authority, not one per start."""
    os.makedirs(os.path.join(tls, "issued"), exist_ok=True)
    for authority, subject in (("authority", "Quorvex test authority"),
                               ("unknown-authority", "Quorvex unknown test authority")):
        if os.path.exists(os.path.join(tls, authority + ".der")):
            continue
        pem, key = (os.path.join(tls, authority + ext) for ext in (".pem", ".key"))
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem,
                "-days", "3650", "-subj", "/CN=" + subject,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        openssl("x509", "-in", pem, "-outform", "DER", "-out",
                os.path.join(tls, authority + ".der"))
    conf = os.path.join(tls, "ca.conf")
    with open(conf, "w") as f:
        f.write(OPENSSL_CA_CONF.format(tls=tls))
    index = os.path.join(tls, "index.txt")
    if not os.path.exists(index):
        open(index, "w").close()
    for name, (authority, host, validity) in sorted(TLS_CERTIFICATES.items()):
        pem, key, csr = (os.path.join(tls, name + ext) for ext in (".pem", ".key", ".csr"))
        if os.path.exists(pem) and os.path.exists(key):
            continue
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                "-subj", "/CN=" + host)
        dates = (["-startdate", "20200101000000Z", "-enddate", "20210101000000Z"]
                 if validity == "expired" else ["-days", "3650"])
        openssl("ca", "-batch", "-notext", "-config", conf, "-extensions", "server",
                "-cert", os.path.join(tls, authority + ".pem"),
                "-keyfile", os.path.join(tls, authority + ".key"),
                "-in", csr, "-out", pem + ".tmp", *dates,
                env=dict(os.environ, QV_CERT_NAME=host))
        os.replace(pem + ".tmp", pem)


def start_configured(kind, state, make_conf, argv):
    for _ in range(5):  # another program may take the chosen port before we bind it
        port = free_port()
        conf = os.path.join(state, kind + ".conf")
        with open(conf, "w") as f:
            f.write(make_conf(port))
        process = spawn(argv(conf), state)
        if answers(port, 5) and process.poll() is None:
            write_port(state, port)
            return port
        if process.poll() is None:
            process.kill()
        process.wait()
    raise SystemExit("serve.py: %s did not start; see %s" % (kind, state))


def start_nginx(state, www, edit=lambda conf: conf, rate=None):
    """nginx serving the folder www on a free port and its slow second port
    ("slow.port"), its state in the folder state; the port. `edit` may change
    the configuration text before nginx reads it; `rate` (bytes a second)
    slows every file of the first port."""
    user = "user root root;\n" if os.geteuid() == 0 else ""
    slow = {}
    tls = os.path.join(os.path.dirname(state), "tls")
    make_certificates(tls)
    tls_ports = {}

    def conf(port):
        slow["port"] = free_port()
        limit = "    limit_rate %d;\n" % rate if rate else ""
        servers = ""
        for name in sorted(TLS_CERTIFICATES):
            tls_ports[name] = free_port()
            servers += TLS_SERVER.format(port=tls_ports[name], tls=tls, name=name, www=www,
                                         plain_port=port)
        return edit(user + NGINX_CONF.format(state=state, port=port, www=www, limit=limit,
                                             slow_port=slow["port"], slow_rate=SLOW_RATE,
                                             tls_servers=servers))

    port = start_configured(
        "nginx", state, conf,
        lambda conf: ["nginx", "-p", state, "-c", conf, "-e", os.path.join(state, "error.log")])
    if not answers(slow["port"], 5):
        raise SystemExit("serve.py: nginx's slow port did not answer; see %s" % state)
    write_port(state, slow["port"], "slow.port")
    for name, tls_port in tls_ports.items():
        if not answers(tls_port, 5):
            raise SystemExit("serve.py: nginx's port %s did not answer; see %s" % (name, state))
        write_port(state, tls_port, name + ".port")
    return port


def start(kind, build, www=None, rate=None):
    stop(kind, build)
    state = state_dir(build, kind)
    if kind == "nginx":
        if www is None:
            www = os.path.join(os.path.abspath(build), "servers", "www")
            make_tree(www)
        port = start_nginx(state, os.path.abspath(www), rate=rate)
    elif kind == "proxy":
        user = 'User root\nGroup root\n' if os.geteuid() == 0 else ""
        port = start_configured(
            kind, state, lambda p: user + PROXY_CONF.format(state=state, port=p),
            lambda conf: ["tinyproxy", "-d", "-c", conf])
    elif kind == "fault":
        for name in ("port", "refused.port"):
            try:
                os.remove(os.path.join(state, name))
            except FileNotFoundError:
                pass
        process = spawn([sys.executable, os.path.join(HERE, "fault_server.py"), state], state)
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(state, "port")):
            if process.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("serve.py: the fault server did not start; see %s" % state)
            time.sleep(0.05)
        with open(os.path.join(state, "port")) as f:
            port = int(f.read())
    else:
        raise SystemExit("serve.py: unknown server kind %r" % kind)
    print("%s listening on 127.0.0.1:%d" % (kind, port))


def main(argv):
    if (argv[1:3] == ["start", "nginx"] and len(argv) == 7 and argv[5] == "--limit-rate"
            and argv[6].isdigit() and int(argv[6]) > 0):
        start("nginx", argv[3], argv[4], int(argv[6]))
    elif argv[1:2] == ["start"] and (len(argv) == 4 or (len(argv) == 5 and argv[2] == "nginx")):
        start(*argv[2:])
    elif argv[1:2] == ["stop"] and len(argv) == 4:
        stop(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
