#!/usr/bin/env bash
# Real full disks for the progress tests, under <build>/transfer-diskfull:
#   links/full-N  links to /dev/full: every write to them fails with "disk full"
#   small/        a 256 KB tmpfs, when this machine lets us mount one
#                 (small/.mounted then exists; the tests skip what needs it otherwise)
#   disk_full_fixture.sh start|stop BUILD
set -u
cmd=${1:?start or stop}; build=${2:?build folder}
root="$build/transfer-diskfull"
case "$cmd" in
start)
  "$0" stop "$build"
  mkdir -p "$root/links" "$root/small"
  for n in 1 2 3 4 5 6 7 8; do ln -sf /dev/full "$root/links/full-$n"; done
  if mount -t tmpfs -o size=256k tmpfs "$root/small" 2>/dev/null; then
    touch "$root/small/.mounted"
  fi
  exit 0
  ;;
stop)
  if mountpoint -q "$root/small" 2>/dev/null; then umount "$root/small"; fi
  rm -rf "$root"
  exit 0
  ;;
esac
exit 2
