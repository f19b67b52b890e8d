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
work="$build/bench/update"
. "$root/bench/update_package.sh"
# The harness too: this script restarts it, pinned, for its second placement.
trap 'python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true
      "$root/tools/harness" stop "$build" >/dev/null 2>&1 || true' EXIT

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
