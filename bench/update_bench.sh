#!/usr/bin/env bash
# The full update of a ~50 MB package, the real Cadrelle.exe under Wine with
# its dialogs answered by tools/demo-driver, against a native baseline doing
# the same work in the same run: curl fetches the files the client fetched
# from the same nginx (HTTP/1.0, as the client asks), libmspack expands them,
# cp copies them into a folder. Three rounds alternate the client and the
# baseline, so that both meet the same load on this shared machine; the best
# round of each counts.
#
# The client's figure is split, from the driver's stamped lines: the time its
# windows waited for the driver to answer them, the time it waited for the
# package's own programs it starts (the installer setup.exe, which shows a
# 300 ms notice and copies the package, twice in this run; the clean-up
# program deqvxtemp.exe, which empties the work folder), and its own time,
# the rest. The headline compares the client's own time with the baseline;
# the line before it compares everything, programs included. A third run
# each round makes the same Windows calls alone under Wine, to tell the
# client's overhead from the platform's.
#
# The rounds run twice: first left to the kernel's placement across the
# machine's CPUs, then with every process of the run on one CPU (see "Where
# the run goes" below). The first gives two summary lines; the second gives
# the full account and the headline.
#   bench/update_bench.sh BUILD      (bench/run update calls it)
# It starts the harness (Xvfb, wineserver, prefix) of BUILD afresh for each
# placement.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
. "$root/tools/sample-package" "$build"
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
plain = "access_log %s/access.log;" % state
stamped = ("log_format bench '$msec $status $body_bytes_sent $request'; "
           "access_log %s/access.log bench;" % state)
def stamp(conf):
    assert plain in conf
    return conf.replace(plain, stamped)
print(serve.start_nginx(state, os.path.join(work, "www"), stamp))
PY
)
}
# The harness too: this script restarts it, pinned, for its second placement.
trap 'python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true
      "$root/tools/harness" stop "$build" >/dev/null 2>&1 || true' EXIT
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

# --- The native baseline --------------------------------------------------------
# The same files the client asked for, in the order it asked, by one curl over
# HTTP/1.0 (a connection per file, as the client makes); the compressed ones
# ("_" names) expanded by libmspack; the expanded tree copied into a folder of
# its own. One line: total, curl, expansion, copy (s), bytes fetched.
run_native() {
  python3 - "$work" "$port" "$mspack" <<'PY'
import os, shutil, subprocess, sys, time
work, port, mspack = sys.argv[1], sys.argv[2], sys.argv[3]
paths = [l.strip() for l in open(os.path.join(work, "fetched.txt")) if l.strip()]
fetched, expanded, copied = (os.path.join(work, "native-" + n) for n in ("fetched", "expanded", "copied"))
for d in (fetched, expanded, copied):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
args = ["curl", "-s", "-f", "--http1.0", "--noproxy", "*"]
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
for d in (fetched, expanded, copied):
    shutil.rmtree(d, ignore_errors=True)
print("%.4f %.4f %.4f %.4f %d" % (t3 - t0, t1 - t0, t2 - t1, t3 - t2, size))
PY
}

# --- The platform alone -------------------------------------------------------
# The client's Windows calls for the same files with nothing around them:
# WinINet fetching the same paths, LZCopy expanding, CopyFileA copying the
# fetched and the expanded files (bench/platform_floor.cpp). What the
# client's own time has above this figure is its own overhead; what this
# figure has above the native baseline is Wine's.
# One line: total, fetch, expansion, copy (s).
run_platform() {
  rm -rf "$work/platform"
  "$build/wine-run" "$(win "$build/bench/platform_floor.exe")" "127.0.0.1:$port" \
    "$(win "$work/fetched.txt")" "$(win "$work/platform")" | tr -d '\r'
  rm -rf "$work/platform"
}

# --- Where the run goes --------------------------------------------------------
# Wine makes a round trip to wineserver for most calls, and on this kind of
# virtual machine a round trip between two CPUs costs several times one on a
# single CPU: waking the idle one is slow. Left to the kernel's placement, the
# bare WinINet loop above took 1.0-1.2 s, pinned to one CPU 0.2 s, and the
# spread runs varied by half from one round to the next. The headline is
# measured with every process of the run on one CPU (the client, wineserver,
# Xvfb, nginx, the driver, and curl, libmspack and cp for the baseline), the
# way benchmarks are steadied; the same rounds left to the kernel are printed
# first, so that what the placement does stays in view.
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')  # one this run may use

run_rounds() {  # PLACEMENT (spread or one-cpu): its files are named after it
  "$root/tools/harness" stop "$build" >/dev/null
  "$root/tools/harness" start "$build" >/dev/null
  . "$root/tools/wine-env" "$build"  # the display may have another number now
  start_server
  : >"$work/native-$1.txt"
  : >"$work/platform-$1.txt"
  for round in 1 2 3; do
    sample_install_version_1 "$work/server-1" "$work/source-1" "$port"
    run_client "$work/client-$1-$round.txt"
    check_client "$work/client-$1-$round.txt"
    if [ ! -s "$work/fetched.txt" ]; then
      awk '$4 == "GET" && $2 == 200 {print $5}' "$work/client-$1-$round.txt.access" >"$work/fetched.txt"
    fi
    run_native >>"$work/native-$1.txt"
    run_platform >>"$work/platform-$1.txt"
  done
}

analyse() {  # PLACEMENT
python3 - "$work" "$(wc -l <"$work/fetched.txt")" "$1" "$cpu" <<'PY'
import os, re, sys
work, count, placement, cpu = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def analyse(path):
    lines = open(path).read().splitlines()
    epoch = float(lines[0].split()[1])
    stamped = [(float(t), text) for t, text in (l.split(" ", 1) for l in lines[1:])]
    stamp = lambda prefix: next(t for t, text in stamped if text.startswith(prefix))
    r = {"started": stamp("started: "), "ended": stamp("the client ended")}
    # Each answer follows its window's line and says how long the window waited.
    waits = [int(m.group(1)) / 1000 for _, text in stamped
             for m in [re.match(r"\s+answered; the window waited (\d+) ms", text)] if m]
    r["driver"] = sum(waits)
    windows = [(t, text) for t, text in stamped if text.startswith("window ")]
    first_wait = 0.0
    for i, (t, text) in enumerate(stamped):
        if text.startswith("window "):
            nxt = stamped[i + 1][1] if i + 1 < len(stamped) else ""
            m = re.match(r"\s+answered; the window waited (\d+) ms", nxt)
            first_wait = int(m.group(1)) / 1000 if m else 0.0
            break
    r["first"] = windows[0][0] - first_wait - r["started"]
    # The programs the client started, from their start to their end, by
    # number (one still running when the client ended ended with it).
    programs, open_, names = [], {}, {}
    for t, text in stamped:
        m = re.match(r"program (\d+) (started|is (.*)|ended: (.*))$", text)
        if not m:
            continue
        pid = m.group(1)
        if m.group(2) == "started":
            open_[pid] = t
        elif m.group(3) is not None:
            names[pid] = m.group(3).lower()
        elif pid in open_:
            programs.append((m.group(4).lower(), open_.pop(pid), t))
    programs += [(names.get(pid, "process " + pid), t, r["ended"]) for pid, t in open_.items()]
    programs.sort(key=lambda p: p[1])
    r["programs"] = programs
    r["total"] = r["ended"] - r["started"]
    r["own"] = r["total"] - r["driver"] - sum(e - s for _, s, e in programs)
    # The downloads, from the server's log: the first request to the last answer.
    log = [l.split() for l in open(path + ".access")]
    r["downloads"] = (float(log[-1][0]) - epoch) - (float(log[0][0]) - epoch)
    r["first_get"] = float(log[0][0]) - epoch - r["started"]
    r["last_get"] = float(log[-1][0]) - epoch - r["started"]
    progress = [t for t, text in stamped if text.startswith("window ") and "[progress]" in text]
    r["progress"] = (progress[0] - r["started"]) if progress else None
    return r

rounds = [analyse(os.path.join(work, "client-%s-%d.txt" % (placement, i))) for i in (1, 2, 3)]
native = [list(map(float, l.split())) for l in open(os.path.join(work, "native-%s.txt" % placement))]
best_native = min(native, key=lambda n: n[0])
platform = [list(map(float, l.split()))
            for l in open(os.path.join(work, "platform-%s.txt" % placement))]
best_platform = min(platform, key=lambda n: n[0])
best = min(rounds, key=lambda r: r["own"])
best_total = min(r["total"] for r in rounds)
size = int(native[0][4])
if placement == "spread":
    print("left to the kernel's placement, across %s CPUs (best of 3): client's own time %.2f s"
          " (rounds %s), native %.2f s, the same Windows calls alone %.2f s;"
          % (len(os.sched_getaffinity(0)), best["own"], " / ".join("%.2f" % r["own"] for r in rounds),
             best_native[0], best_platform[0]))
    print("  update time vs native baseline there: %.2f (those calls alone vs native: %.2f)"
          % (best["own"] / best_native[0], best_platform[0] / best_native[0]))
    sys.exit(0)
print("every process of the run on CPU %s:" % cpu)
print("client fetched %d files, %.1f MB compressed" % (count, size / 1e6))
for i, (r, n) in enumerate(zip(rounds, native), 1):
    print("round %d: client %.2f s (own %.2f s, package programs %.2f s, driver %.2f s); native %.2f s"
          % (i, r["total"], r["own"], sum(e - s for _, s, e in r["programs"]), r["driver"], n[0]))
print("best client round, from process start (s):")
print("  %6.3f first dialog shown" % best["first"])
print("  %6.3f first request to the server (after %.2f s of the driver answering dialogs)"
      % (best["first_get"], best["driver"]))
if best["progress"] is not None:
    print("  %6.3f first progress dialog seen" % best["progress"])
print("  %6.3f last file served: downloads %.2f s from the first request" % (best["last_get"], best["downloads"]))
for name, s, e in best["programs"]:
    print("  %6.3f %s started; it ran %.2f s" % (s - best["started"], name, e - s))
print("  %6.3f the client ended" % best["total"])
print("Cadrelle.exe under Wine, process start to end: %.2f s (best of 3 %.2f s)"
      % (best["total"], best_total))
print("  of which its windows waited for the driver %.2f s; it waited for the package's"
      " programs %.2f s (setup.exe with its 300 ms notice and its own copy, deqvxtemp.exe)"
      % (best["driver"], sum(e - s for _, s, e in best["programs"])))
print("  its own time: %.2f s" % best["own"])
print("process start to first dialog: %.3f s" % best["first"])
print("native (best of 3): %.2f s = curl %.2f s + libmspack %.2f s + cp %.2f s"
      % tuple(best_native[:4]))
print("the same Windows calls alone under Wine (best of 3): %.2f s = WinINet %.2f s"
      " + LZCopy %.2f s + CopyFileA %.2f s" % tuple(best_platform[:4]))
print("client's own time vs those calls alone: %.2f; those calls vs native: %.2f"
      % (best["own"] / best_platform[0], best_platform[0] / best_native[0]))
print("update time vs native baseline, programs and driver included: %.2f"
      % (best["total"] / best_native[0]))
print("update time vs native baseline: %.2f" % (best["own"] / best_native[0]))
PY
}

run_rounds spread
analyse spread
taskset -p -c "$cpu" $$ >/dev/null  # the shell, and so all it starts from now on
run_rounds one-cpu
analyse one-cpu
