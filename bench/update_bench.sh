#!/usr/bin/env bash
# The full update of a ~50 MB package, the real Cadrelle.exe under Wine with
# its dialogs answered by tools/demo-driver, against a native baseline doing
# the same work in the same run: curl fetches the files the client fetched
# from the same nginx, libmspack expands them, cp copies them into a folder.
#   bench/update_bench.sh BUILD      (bench/run update calls it)
# The harness (Xvfb, wineserver, prefix) of BUILD is already up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
publisher="$build/native/publisher/publisher"
szdd="$build/native/szdd"
mspack="$build/native/mspack_expand"
for tool in "$publisher" "$szdd" "$mspack"; do
  [ -x "$tool" ] || { echo "update bench: $tool was not built" >&2; exit 1; }
done
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy no_proxy

work="$build/bench/update"
rm -rf "$work"
mkdir -p "$work"/{logs,shots}

# --- The package --------------------------------------------------------------
# Version 1: the programs, the plug-in and four small driver files, as the
# demo installs it. Version 2 replaces every driver file and adds many new
# ones of varied sizes (one large, some middling, many small), ~50 MB in all,
# half of each file random and half repeated text, so that the compressor and
# the expander both do real work.
make_programs() {
  local src=$1
  mkdir -p "$src/Install/ENGLISH"
  cp "$build/outside/setup.exe" "$build/outside/deqvxtemp.exe" "$build/dist/Cadrelle/Cadrelle.exe" \
     "$src/Install/"
  cp "$build/outside/Sornet.dll" "$build/dist/Cadrelle/ENGLISH/gelvane.dll" "$src/Install/ENGLISH/"
  touch -d "2026-01-05 10:00" "$src/Install"/*.* "$src/Install/ENGLISH"/*
}
make_programs "$work/source-1"
make_programs "$work/source-2"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]

def write(path, size, seed, when):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rng = random.Random(seed)
    text = ("Quorvex printer driver data %d / " % seed).encode() * 64
    out = bytearray()
    while len(out) < size:
        out += rng.randbytes(2048)
        out += text[:2048]
    with open(path, "wb") as f:
        f.write(out[:size])
    os.utime(path, (when, when))

v1, v2 = 1767607200, 1780306200  # 2026-01-05 10:00, 2026-06-01 09:30
# The client makes one folder level per file it expands: Drivers gets a
# file of its own before the folders below it.
names = ["Drivers/qvprn.inf", "Drivers/Win95/qvprn.drv", "Drivers/WinNT/qvprn.sys",
         "Drivers/Win2000/qvprn.sys"]
for i, name in enumerate(names):
    write(os.path.join(work, "source-1/Install", name), 20000, 100 + i, v1)
sizes = {names[0]: 3000, names[1]: 22 << 20, names[2]: 6 << 20, names[3]: 6 << 20}
folders = ["Drivers/Win95", "Drivers/WinNT", "Drivers/Win2000"]
for i in range(6):
    sizes["%s/qvcore%d.dll" % (folders[i % 3], i)] = (1 << 20) + 37 * i
for i in range(24):
    sizes["%s/qvfont%02d.pfb" % (folders[i % 3], i)] = (256 << 10) + 101 * i
for i in range(60):
    sizes["%s/qvform%02d.ppd" % (folders[i % 3], i)] = (24 << 10) + 13 * i
for i in range(90):
    sizes["%s/qvmsg%02d.txt" % (folders[i % 3], i)] = 1000 + 7 * i
for i, (name, size) in enumerate(sizes.items()):
    write(os.path.join(work, "source-2/Install", name), size, 1000 + i, v2)
print("package: %d files of the drivers, %.1f MB" % (len(sizes), sum(sizes.values()) / 1e6))
PY
cat >"$work/sets.ini" <<'SETS'
[Install_]
Install_=
Install_\$(LANGUAGE)=
Install_\Drivers=
Install_\Drivers\Win95=
Install_\Drivers\WinNT=
Install_\Drivers\Win2000=

[ScheduleUpdate]
Install=
Install\$(LANGUAGE)=
SETS
"$publisher" --version 1.0.0.0 --time 133800000000000000 "$work/source-1" "$work/sets.ini" "$work/server-1" >/dev/null
"$publisher" --version 2.0.0.0 --time 134000000000000000 "$work/source-2" "$work/sets.ini" "$work/www" >/dev/null

# --- The server ---------------------------------------------------------------
port=$(python3 - "$root/testing/servers" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import serve
work = sys.argv[2]
state = serve.state_dir(work, "nginx")
www = os.path.join(work, "www")
user = "user root root;\n" if os.geteuid() == 0 else ""
print(serve.start_configured(
    "nginx", state, lambda p: user + serve.NGINX_CONF.format(state=state, port=p, www=www),
    lambda conf: ["nginx", "-p", state, "-c", conf, "-e", os.path.join(state, "error.log")]))
PY
)
trap 'python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true' EXIT
. "$root/tools/wine-env" "$build"

# --- A computer with version 1 installed ------------------------------------
computer="$WINEPREFIX/drive_c/Quorvex"
rm -rf "$computer"
mkdir -p "$computer/Cadrelle/ENGLISH"
"$szdd" expand "$work/server-1/versions.in_" "$computer/versions.ini"
"$szdd" expand "$work/server-1/directories.in_" "$computer/directories.ini"
cp -a "$work/server-1/Install_" "$computer/"
cp -a "$work/source-1/Install" "$computer/"
cp "$build/dist/Cadrelle/Cadrelle.exe" "$computer/Cadrelle/"
cp "$build/dist/Cadrelle/ENGLISH/gelvane.dll" "$computer/Cadrelle/ENGLISH/"
key='HKLM\software\quorvex\drevon'
wine reg add "$key" /v InstallDir /d 'C:\Quorvex' /f >/dev/null 2>&1
wine reg add "$key" /v ServerName /d "127.0.0.1:$port" /f >/dev/null 2>&1
wine reg delete "$key" /v Proxy /f >/dev/null 2>&1 || true
: >"$work/servers/nginx/access.log"

# --- The client ---------------------------------------------------------------
# The driver prints a line when it has started the client, one per window it
# sees and one when the client has ended; each line is stamped here as it
# arrives. The driver lets a new window settle 60 ms (15 ms for a progress
# dialog) before it reports it, so the first-dialog figure is an upper bound.
win() { echo "Z:$1" | tr / '\\'; }
python3 - "$work/client.txt" wine "$(win "$build/tools/demo-driver/demo_driver.exe")" \
  "$(win "$work/shots")" 'C:\Quorvex\Cadrelle\Cadrelle.exe' /I /L:ENGLISH <<'PY'
import subprocess, sys, time
out = open(sys.argv[1], "w")
launched = time.perf_counter()
p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for line in p.stdout:
    out.write("%.4f %s\n" % (time.perf_counter() - launched, line.decode("latin-1").rstrip()))
    out.flush()
p.wait()
out.write("%.4f exit %d\n" % (time.perf_counter() - launched, p.returncode))
PY
grep -q "^[0-9.]* the client ended with exit code 0;" "$work/client.txt" || {
  echo "update bench: the client did not end well:" >&2; cat "$work/client.txt" >&2; exit 1; }
grep -q '^versions.ini=' "$computer/versions.ini" &&
  ! cmp -s <(grep '^versions.ini=' "$computer/versions.ini") \
            <("$szdd" expand "$work/server-1/versions.in_" /dev/stdout | grep '^versions.ini=') || {
  echo "update bench: the installed catalogue does not stamp version 2" >&2; exit 1; }
# Every file of version 2 must now be in InstallDir as published; Windows
# names are compared without regard to case, as Wine wrote them.
python3 - "$work/source-2/Install" "$computer/Install" <<'PY'
import filecmp, os, sys
def files(top):
    return {os.path.relpath(os.path.join(d, f), top).lower(): os.path.join(d, f)
            for d, _, names in os.walk(top) for f in names}
published, installed = files(sys.argv[1]), files(sys.argv[2])
for name, path in sorted(published.items()):
    if name not in installed or not filecmp.cmp(path, installed[name], shallow=False):
        sys.exit("update bench: Install/%s is not installed as published" % name)
PY

# --- The native baseline --------------------------------------------------------
# The same files the client asked for, in the order it asked, over one curl
# connection; the compressed ones ("_" names) expanded by libmspack; the
# expanded tree copied into a folder of its own.
awk '$6 == "\"GET" && $9 == 200 {print $7}' "$work/servers/nginx/access.log" >"$work/fetched.txt"
python3 - "$work" "$port" "$mspack" <<'PY' >"$work/native.txt"
import os, shutil, subprocess, sys, time
work, port, mspack = sys.argv[1], sys.argv[2], sys.argv[3]
paths = [l.strip() for l in open(os.path.join(work, "fetched.txt")) if l.strip()]
best = None
for _ in range(3):
    fetched, expanded, copied = (os.path.join(work, "native-" + n) for n in ("fetched", "expanded", "copied"))
    for d in (fetched, expanded, copied):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    args = ["curl", "-s", "-f", "--noproxy", "*"]
    files = []
    for i, p in enumerate(paths):
        f = os.path.join(fetched, "%d-%s" % (i, os.path.basename(p)))
        files.append(f)
        args += ["-o", f, "http://127.0.0.1:%s%s" % (port, p)]
    t0 = time.perf_counter()
    subprocess.run(args, check=True)
    t1 = time.perf_counter()
    subprocess.run([mspack, expanded] + [f for f in files if f.endswith("_")], check=True,
                   stdout=subprocess.DEVNULL)
    t2 = time.perf_counter()
    subprocess.run(["cp", "-r", expanded + "/.", copied], check=True)
    t3 = time.perf_counter()
    size = sum(os.path.getsize(f) for f in files)
    if best is None or t3 - t0 < best[0]:
        best = (t3 - t0, t1 - t0, t2 - t1, t3 - t2, size)
print("%.4f %.4f %.4f %.4f %d" % best)
PY
read -r native_s curl_s expand_s copy_s fetched_bytes <"$work/native.txt"
rm -rf "$work"/native-*

python3 - "$work/client.txt" "$native_s" "$curl_s" "$expand_s" "$copy_s" "$fetched_bytes" \
  "$(wc -l <"$work/fetched.txt")" <<'PY'
import re, sys
lines = [l.rstrip("\n").split(" ", 1) for l in open(sys.argv[1])]
stamp = lambda pattern: next(float(t) for t, text in lines if re.match(pattern, text))
started = stamp("started: ")
first = stamp("window ")
ended = stamp("the client ended")
launched_to_end = stamp("exit ")
native, curl_s, expand_s, copy_s = map(float, sys.argv[2:6])
size, count = int(sys.argv[6]), int(sys.argv[7])
windows = sum(1 for _, text in lines if text.startswith("window "))
print("client fetched %d files, %.1f MB compressed; %d windows answered" % (count, size / 1e6, windows))
print("Cadrelle.exe under Wine, process start to end: %.2f s (driver launch to end %.2f s)"
      % (ended - started, launched_to_end))
print("process start to first dialog: %.3f s (includes the driver's 15-60 ms settle)" % (first - started))
progress = [float(t) for t, text in lines if "[progress]" in text or text.lstrip().startswith("progress:")]
after = [float(t) for t, text in lines if text.startswith("window ") and float(t) > progress[-1]]
print("  phases: start to progress dialog %.2f s; progress dialog to its last step %.2f s; "
      "then to the next window %.2f s; that to the end %.2f s"
      % (progress[0] - started, progress[-1] - progress[0],
         (after[0] if after else ended) - progress[-1], ended - (after[0] if after else ended)))
print("native (best of 3): %.2f s = curl %.2f s + libmspack %.2f s + cp %.2f s"
      % (native, curl_s, expand_s, copy_s))
print("update time vs native baseline: %.2f" % ((ended - started) / native))
PY
