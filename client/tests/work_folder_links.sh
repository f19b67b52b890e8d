#!/usr/bin/env bash
# Work folders with a junction at Install_ (a Unix symbolic link, which Wine
# shows as a reparse point), for the end-to-end link test. A test moves a
# whole folder into the client's place of its work folder (Wine moves what a
# link points to, never the link itself).
#   work_folder_links.sh start|stop BUILD
# makes BUILD/client-links/qvx-N/Install_ -> BUILD/client-links/outside-N, N = 1..4,
# each outside folder holding precious.txt.
set -eu
cmd=${1:?start or stop}; build="${2:?build folder}"; root="$build/client-links"
rm -rf "$root"
# The links a test left in its scratch folders.
find "$build"/wineprefix/drive_c/users/*/Temp -type l -lname "$root/*" -delete 2>/dev/null || true
if [ "$cmd" = start ]; then
  for n in $(seq 1 4); do
    mkdir -p "$root/qvx-$n" "$root/outside-$n"
    echo p >"$root/outside-$n/precious.txt"
    ln -s "$root/outside-$n" "$root/qvx-$n/Install_"
  done
fi
