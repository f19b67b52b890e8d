# Sourced by the update benchmarks (bench/update_bench.sh, bench/update_link_bench.sh):
# the package of the update, the stamped nginx, and the client run with its
# dialogs answered by tools/demo-driver. The caller sets root, build and work
# (a fresh folder of its own) before sourcing, and its own trap.
. "$root/tools/sample-package" "$build"
publisher="$build/native/publisher/publisher"
szdd="$build/native/szdd"
mspack="$build/native/mspack_expand"
for tool in "$publisher" "$szdd" "$mspack"; do
  [ -x "$tool" ] || { echo "update bench: $tool was not built" >&2; exit 1; }
done
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy no_proxy
rm -rf "$work"
mkdir -p "$work"/{logs,shots}

# --- The package --------------------------------------------------------------
# A caller with a package of its own (bench/update_patch_bench.sh) sets
# QV_BENCH_OWN_PACKAGE and makes source-1, source-2, sets.ini, server-1 and
# www itself.
if [ -z "${QV_BENCH_OWN_PACKAGE:-}" ]; then
# Version 1: the programs, the plug-in and four small driver files, as the
# demo installs it. Version 2 replaces every driver file and adds many new
# ones of varied sizes (one large, some middling, many small), ~50 MB in all,
# half of each file random and half repeated text, so that the compressor and
# the expander both do real work.
sample_programs "$work/source-1"
sample_programs "$work/source-2"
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
sample_sets "$work/sets.ini"
"$publisher" --version 1.0.0.0 --time 133800000000000000 --sign-with "$sample_key" "$work/source-1" "$work/sets.ini" "$work/server-1" >/dev/null
"$publisher" --version 2.0.0.0 --time 134000000000000000 --sign-with "$sample_key" "$work/source-2" "$work/sets.ini" "$work/www" >/dev/null
fi

# --- The server ---------------------------------------------------------------
# Stamped to the millisecond, so that the downloads can be timed from the log.
# Started afresh for each placement (below), so that it runs where the rest does.
start_server() {
  python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true
  port=$(python3 - "$root/testing/servers" "$work" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import serve
work = sys.argv[2]
state = serve.state_dir(work, "nginx")
plain = "access_log %s/access.log qv;" % state
stamped = ("log_format bench '$msec $status $body_bytes_sent $request c$connection'; "
           "access_log %s/access.log bench;" % state)
def stamp(conf):
    assert plain in conf
    return conf.replace(plain, stamped)
print(serve.start_nginx(state, os.path.join(work, "www"), stamp))
PY
)
}
# The harness too: this script restarts it, pinned, for its second placement.
. "$root/tools/wine-env" "$build"
computer="$WINEPREFIX/drive_c/Quorvex"
win() { echo "Z:$1" | tr / '\\'; }

# --- The client ---------------------------------------------------------------
# The driver prints a line when it has started the client, one per window it
# sees (after letting it settle 60 ms, 30 ms for a progress dialog, for its
# picture), one per answer with the time the window waited for it, one when
# each program the client starts starts, one when its name is known (a
# process only just made has none yet) and one when it ends, and one when the
# client has ended; each line is stamped here as it arrives.
run_client() {  # output file
  : >"$work/servers/nginx/access.log"
  python3 - "$1" wine "$(win "$build/tools/demo-driver/demo_driver.exe")" \
    "$(win "$work/shots")" 'C:\Quorvex\Cadrelle\Cadrelle.exe' /I /L:ENGLISH <<'PY'
import subprocess, sys, time
out = open(sys.argv[1], "w")
launched = time.perf_counter()
out.write("epoch %.4f\n" % (time.time() - time.perf_counter() + launched))
p = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for line in p.stdout:
    out.write("%.4f %s\n" % (time.perf_counter() - launched, line.decode("latin-1").rstrip()))
    out.flush()
p.wait()
out.write("%.4f exit %d\n" % (time.perf_counter() - launched, p.returncode))
PY
  cp "$work/servers/nginx/access.log" "$1.access"
}

check_client() {  # output file
  grep -q "^[0-9.]* the client ended with exit code 0;" "$1" || {
    echo "update bench: the client did not end well:" >&2; cat "$1" >&2; exit 1; }
  # The package's programs are taken out of the client's time only when the
  # driver saw them come and go: the installer runs twice, the clean-up once.
  [ "$(grep -ciE '^[0-9.]+ program [0-9]+ ended: setup\.exe$' "$1")" = 2 ] &&
    grep -qiE '^[0-9.]+ program [0-9]+ ended: deqvxtemp\.exe$' "$1" || {
    echo "update bench: the driver did not see the package's programs start and end:" >&2
    cat "$1" >&2; exit 1; }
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
}

