#!/usr/bin/env bash
# The update from one version of a package to the next, with the patches
# the publisher serves from the earlier version and without them, over the
# emulated link of bench/update_link_bench.sh (40 ms round trips, 16 Mbit/s
# through testing/servers/link_proxy.py): the real Cadrelle.exe under Wine,
# its dialogs answered by tools/demo-driver.
#
# The package: the project's own programs and libraries (Cadrelle.exe,
# Fennick.exe, wintdist.exe, gelvane.dll and the sample package's setup.exe,
# deqvxtemp.exe and Sornet.dll) built from an earlier commit for version 1
# and from this tree for version 2, stripped as shipped; and the update
# bench's driver files (~50 MB), each changed a little in version 2.
#
# Prints the patch sizes side by side with bsdiff, xdelta3 and zstd on the
# same files (bench/patch_sizes.py), then for each way the bytes fetched and
# the update's time (the client's run from its start to its end, and its
# transfers by the link's clock); the last line is the headline.
#   bench/update_patch_bench.sh BUILD      (bench/run update-patch calls it)
# QV_PATCH_BASE_COMMIT names version 1's commit (default below, about 30
# commits before the patches came); QV_LINK_MBIT and QV_PATCH_RTT the link;
# QV_PATCH_ROUNDS how many runs of each way, alternating (2; the best counts).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work="$build/bench/update-patch"
base_commit=${QV_PATCH_BASE_COMMIT:-548ca88ebdf1db4f3b40939543efc90cd1d5241e}
mbit=${QV_LINK_MBIT:-16}
rtt=${QV_PATCH_RTT:-40}
rounds=${QV_PATCH_ROUNDS:-2}
strip=i686-w64-mingw32-strip

# --- Version 1's programs: built once from the earlier commit ----------------
earlier="$build/bench/patch-base-${base_commit:0:12}"
if [ ! -f "$earlier/built" ]; then
  echo "building version 1's programs from commit ${base_commit:0:12} (once)" >&2
  rm -rf "$earlier"
  mkdir -p "$earlier/src"
  git -C "$root" archive "$base_commit" | tar -x -C "$earlier/src"
  cmake -S "$earlier/src" -B "$earlier/build" -DCMAKE_TOOLCHAIN_FILE="$earlier/src/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQV_ALLOW_UNSIGNED=ON -DQV_WARNINGS_AS_ERRORS=OFF >/dev/null
  cmake --build "$earlier/build" -j2 --target Cadrelle Fennick gelvane wintdist sample_setup deqvxtemp sornet \
    >/dev/null
  touch "$earlier/built"
fi

QV_BENCH_OWN_PACKAGE=1
. "$root/bench/update_package.sh"
proxy_pid=
stop_proxy() {
  if [ -n "$proxy_pid" ]; then kill "$proxy_pid" 2>/dev/null || true; wait "$proxy_pid" 2>/dev/null || true; fi
  proxy_pid=
}
trap 'stop_proxy
      python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true' EXIT

# --- The package ---------------------------------------------------------------
package_programs() {  # BUILD SOURCE
  mkdir -p "$2/Install/ENGLISH" "$2/Cadrelle/ENGLISH"
  cp "$1/outside/setup.exe" "$1/outside/deqvxtemp.exe" "$1/dist/Cadrelle/Cadrelle.exe" \
     "$1/dist/Cadrelle/Fennick.exe" "$1/dist/Cadrelle/wintdist.exe" "$2/Install/"
  cp "$1/outside/Sornet.dll" "$1/dist/Cadrelle/ENGLISH/gelvane.dll" "$2/Install/ENGLISH/"
  "$strip" "$2/Install"/*.exe "$2/Install/ENGLISH"/*.dll
  # The client's own folders, as the demo's: the same in both versions.
  cp "$build/demo-client/Cadrelle/Cadrelle.exe" "$2/Cadrelle/"
  cp "$build/dist/Cadrelle/ENGLISH/gelvane.dll" "$2/Cadrelle/ENGLISH/"
}
package_programs "$earlier/build" "$work/source-1"
package_programs "$build" "$work/source-2"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
v1, v2 = 1767607200, 1780306200  # 2026-01-05 10:00, 2026-06-01 09:30

def data(size, seed):
    # Half random, half repeated text, as the update bench's drivers.
    rng = random.Random(seed)
    text = ("Quorvex printer driver data %d / " % seed).encode() * 64
    out = bytearray()
    while len(out) < size:
        out += rng.randbytes(2048)
        out += text[:2048]
    return out[:size]

def changed(data, seed):
    # A new driver release: a few bytes here and there, a few inserted.
    rng = random.Random(seed)
    out = bytearray(data)
    for i in range(1 + len(out) // (512 << 10)):
        at = rng.randrange(len(out))
        if i % 2:
            out[at:at] = rng.randbytes(rng.randrange(4, 64))
        else:
            out[at] ^= 0x5A
    return out

def write(path, content, when):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)
    os.utime(path, (when, when))

names = {"Drivers/qvprn.inf": 3000, "Drivers/Win95/qvprn.drv": 22 << 20, "Drivers/WinNT/qvprn.sys": 6 << 20,
         "Drivers/Win2000/qvprn.sys": 6 << 20}
folders = ["Drivers/Win95", "Drivers/WinNT", "Drivers/Win2000"]
for i in range(6):
    names["%s/qvcore%d.dll" % (folders[i % 3], i)] = (1 << 20) + 37 * i
for i in range(24):
    names["%s/qvfont%02d.pfb" % (folders[i % 3], i)] = (256 << 10) + 101 * i
for i in range(60):
    names["%s/qvform%02d.ppd" % (folders[i % 3], i)] = (24 << 10) + 13 * i
for i, (name, size) in enumerate(names.items()):
    old = data(size, 1000 + i)
    write(os.path.join(work, "source-1/Install", name), old, v1)
    write(os.path.join(work, "source-2/Install", name), changed(old, 5000 + i), v2)
print("package: %d driver files, %.1f MB, each changed a little in version 2" %
      (len(names), sum(names.values()) / 1e6))
PY
touch -d "2026-06-01 09:30" "$work/source-2/Install"/*.* "$work/source-2/Install/ENGLISH"/*
touch -d "2026-01-05 10:00" "$work/source-1/Install"/*.* "$work/source-1/Install/ENGLISH"/* \
  "$work/source-1/Cadrelle"/*.* "$work/source-1/Cadrelle/ENGLISH"/* \
  "$work/source-2/Cadrelle"/*.* "$work/source-2/Cadrelle/ENGLISH"/*
sample_sets "$work/sets.ini"
publish() {  # SOURCE OUTPUT VERSION TIME [OPTION...]
  "$publisher" --version "$3" --time "$4" --sign-with "$sample_key" "${@:5}" "$1" "$work/sets.ini" "$2" |
    sed 's/^/  /'
}
echo "publishing version 1, then version 2 with patches from it and without:"
publish "$work/source-1" "$work/server-1" 1.0.0.0 133800000000000000 --history "$work/history"
publish "$work/source-2" "$work/www-patched" 2.0.0.0 134000000000000000 --history "$work/history"
publish "$work/source-2" "$work/www-full" 2.0.0.0 134000000000000000 --keep 0

# --- Patch sizes ---------------------------------------------------------------
echo "patches of the changed files (bytes):"
python3 "$root/bench/patch_sizes.py" "$build/native" "$work/source-1/Install" "$work/source-2/Install" |
  sed 's/^/  /' | tee "$work/sizes.txt"

# --- The update over the link ------------------------------------------------------
start_proxy() {  # STATS-FILE: sets proxy_port
  stop_proxy
  python3 "$root/testing/servers/link_proxy.py" --target-port "$nginx_port" --rtt-ms "$rtt" \
    --mbit "$mbit" --log "$1" --port-file "$work/proxy.port" >/dev/null &
  proxy_pid=$!
  for _ in $(seq 50); do [ -s "$work/proxy.port" ] && break; sleep 0.1; done
  proxy_port=$(cat "$work/proxy.port")
  rm -f "$work/proxy.port"
}
mkdir -p "$work/www"
start_server
nginx_port=$port
for round in $(seq "$rounds"); do
  for way in full patched; do
    # nginx serves $work/www: the tree of this way, in place.
    find "$work/www" -mindepth 1 -delete
    cp -a "$work/www-$way/." "$work/www/"
    start_proxy "$work/client-$way-$round.link"
    sample_install_version_1 "$work/server-1" "$work/source-1" "$proxy_port"
    run_client "$work/client-$way-$round.txt"
    check_client "$work/client-$way-$round.txt"
    sleep 1  # the proxy writes its figures as each connection closes
    stop_proxy
  done
done

python3 - "$work" "$mbit" "$rtt" "$rounds" <<'PY'
import re, sys
work, mbit, rtt, rounds = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

def best(way):
    runs = [run("%s-%d" % (way, i)) for i in range(1, rounds + 1)]
    return min(runs, key=lambda r: r["total"])

def run(way):
    link = {k: float(v) for k, v in (l.split() for l in open("%s/client-%s.link" % (work, way)))}
    lines = open("%s/client-%s.txt" % (work, way)).read().splitlines()
    stamped = [(float(t), text) for t, text in (l.split(" ", 1) for l in lines[1:])]
    started = next(t for t, text in stamped if text.startswith("started: "))
    ended = next(t for t, text in stamped if text.startswith("the client ended"))
    log = [l.split() for l in open("%s/client-%s.txt.access" % (work, way))]
    fetched = [l for l in log if l[1] in ("200", "206")]
    # The client's own time: without the driver's answers and the package's
    # programs, which take the same either way.
    waits = sum(int(m.group(1)) / 1000 for _, text in stamped
                for m in [re.match(r"\s+answered; the window waited (\d+) ms", text)] if m)
    begun, programs = {}, 0.0
    for t, text in stamped:
        m = re.match(r"program (\d+) (started|ended: .*)$", text)
        if m and m.group(2) == "started":
            begun[m.group(1)] = t
        elif m and m.group(1) in begun:
            programs += t - begun.pop(m.group(1))
    return {"bytes": sum(int(l[2]) for l in fetched), "files": len(fetched),
            "patches": sum(1 for l in fetched if "/patches/" in l[4]),
            "total": ended - started, "own": ended - started - waits - programs,
            "transfer": link["last_delivery"] - link["first_accept"]}

full, patched = best("full"), best("patched")
print("update over a %d ms, %g Mbit/s link (the best of %d runs each):" % (rtt, mbit, rounds))
for name, r in (("without patches", full), ("with patches", patched)):
    print("  %-16s %4d files fetched (%d patches), %10d bytes; update %.2f s (the client's own %.2f s),"
          " transfers %.2f s" % (name, r["files"], r["patches"], r["bytes"], r["total"], r["own"], r["transfer"]))
if patched["bytes"] >= full["bytes"]:
    print("the client fetched no fewer bytes with patches: it applied none")
print("patched update: %.1f%% of the full update's bytes, %.2f of its time (the client's own %.2f, transfers %.2f)"
      % (100.0 * patched["bytes"] / full["bytes"], patched["total"] / full["total"],
         patched["own"] / full["own"], patched["transfer"] / full["transfer"]))
PY
