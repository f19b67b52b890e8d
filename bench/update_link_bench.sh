#!/usr/bin/env bash
# The update of bench/update_bench.sh's package over an emulated link: the
# real Cadrelle.exe under Wine, its dialogs answered by tools/demo-driver,
# fetching from nginx through testing/servers/link_proxy.py, which adds a
# round trip to each connection's set-up and to each answer and holds the
# bytes to a shared bandwidth.
#
# For each link it prints the client's transfer time (from its first
# connection to the last byte the link delivered to it, by the proxy's
# clock), the same files fetched by curl over one kept-open connection, and
# the link's floor: the bytes over the bandwidth plus one round trip for the
# one connection an ideal client opens, and one for its first request. The
# headline is the client's transfer time over the floor at 40 ms and
# 16 Mbit/s; the 200 ms link (satellite, mobile) is printed before it.
#   bench/update_link_bench.sh BUILD      (bench/run update-link calls it)
# QV_LINK_RTTS="40" (round trips in ms, the headline's 40 last) runs fewer links;
# QV_LINK_MBIT sets the bandwidth (16).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
work="$build/bench/update-link"
. "$root/bench/update_package.sh"
proxy_pid=
stop_proxy() {
  if [ -n "$proxy_pid" ]; then kill "$proxy_pid" 2>/dev/null || true; wait "$proxy_pid" 2>/dev/null || true; fi
  proxy_pid=
}
trap 'stop_proxy
      python3 "$root/testing/servers/serve.py" stop nginx "$work" >/dev/null 2>&1 || true' EXIT

mbit=${QV_LINK_MBIT:-16}
start_proxy() {  # RTT-MS STATS-FILE: sets proxy_port
  stop_proxy
  python3 "$root/testing/servers/link_proxy.py" --target-port "$nginx_port" --rtt-ms "$1" \
    --mbit "$mbit" --log "$2" --port-file "$work/proxy.port" >/dev/null &
  proxy_pid=$!
  for _ in $(seq 50); do [ -s "$work/proxy.port" ] && break; sleep 0.1; done
  proxy_port=$(cat "$work/proxy.port")
  rm -f "$work/proxy.port"
}

# The files the client fetched (200s, in its order) by one curl over one
# kept-open HTTP/1.1 connection through the link. One line: seconds, bytes.
run_curl() {  # PORT
  python3 - "$work" "$1" <<'PY'
import os, shutil, subprocess, sys, time
work, port = sys.argv[1], sys.argv[2]
paths = [l.strip() for l in open(os.path.join(work, "fetched.txt")) if l.strip()]
out = os.path.join(work, "curl-fetched")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
args = ["curl", "-s", "-f", "--noproxy", "*"]
for i, p in enumerate(paths):
    args += ["-o", os.path.join(out, str(i)), "http://127.0.0.1:%s%s" % (port, p)]
t0 = time.perf_counter()
subprocess.run(args, check=True)
took = time.perf_counter() - t0
size = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
shutil.rmtree(out, ignore_errors=True)
print("%.4f %d" % (took, size))
PY
}

start_server
nginx_port=$port
rtts=(${QV_LINK_RTTS:-200 40})  # the headline's link last
for rtt in "${rtts[@]}"; do
  start_proxy "$rtt" "$work/client-$rtt.link"
  sample_install_version_1 "$work/server-1" "$work/source-1" "$proxy_port"
  run_client "$work/client-$rtt.txt"
  check_client "$work/client-$rtt.txt"
  sleep 1  # the proxy writes its figures as each connection closes
  stop_proxy
  awk '$4 == "GET" && $2 == 200 {print $5}' "$work/client-$rtt.txt.access" >"$work/fetched.txt"
  start_proxy "$rtt" "$work/curl-$rtt.link"
  run_curl "$proxy_port" >"$work/curl-$rtt.txt"
  sleep 1
  stop_proxy
done

python3 - "$work" "$mbit" "${rtts[@]}" <<'PY'
import sys
work, mbit, rtts = sys.argv[1], float(sys.argv[2]), [int(r) for r in sys.argv[3:]]

def stats(path):
    return {k: float(v) for k, v in (l.split() for l in open(path))}

headline = None
for rtt in rtts:
    link = stats("%s/client-%d.link" % (work, rtt))
    client = link["last_delivery"] - link["first_accept"]
    log = [l.split() for l in open("%s/client-%d.txt.access" % (work, rtt))]
    body = sum(int(l[2]) for l in log if l[1] in ("200", "206"))
    files = sum(1 for l in log if l[1] in ("200", "206"))
    curl_time, curl_bytes = (float(x) for x in open("%s/curl-%d.txt" % (work, rtt)).read().split())
    curl_link = stats("%s/curl-%d.link" % (work, rtt))
    floor = body * 8 / (mbit * 1e6) + 2 * rtt / 1000.0
    print("link %d ms round trip, %g Mbit/s: %d files, %.1f MB" % (rtt, mbit, files, body / 1e6))
    print("  client: %.2f s over %d connections (%.1f MB through the link)"
          % (client, link["connections"], link["down"] / 1e6))
    print("  curl, one kept-open connection: %.2f s over %d connections"
          % (curl_time, curl_link["connections"]))
    print("  floor (bytes / bandwidth + handshake + first request): %.2f s" % floor)
    print("  client vs floor: %.2f; curl vs floor: %.2f" % (client / floor, curl_time / floor))
    if rtt == 40:
        headline = client / floor
if headline is not None:
    print("update over a 40 ms, %g Mbit/s link, client's transfer time vs the link's floor: %.2f"
          % (mbit, headline))
PY
