#!/usr/bin/env bash
# Links to /dev/full for the end-to-end disk-full tests: a file the client
# writes through one of them fails with "disk full", as on a full disk.
#   full_disk_links.sh start|stop BUILD   (BUILD/client-diskfull/full-1..16)
set -eu
cmd=${1:?start or stop}; root="${2:?build folder}/client-diskfull"
rm -rf "$root"
if [ "$cmd" = start ]; then
  mkdir -p "$root"
  for n in $(seq 1 16); do ln -s /dev/full "$root/full-$n"; done
fi
