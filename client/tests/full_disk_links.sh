#!/usr/bin/env bash
# Work-folder pieces that hold a link to /dev/full, for the end-to-end
# disk-full tests: a file the client writes through the link fails with
# "disk full", as on a full disk. A test moves a whole folder into the
# client's work folder (a device cannot be moved by itself under Wine).
#   full_disk_links.sh start|stop BUILD
# makes BUILD/client-diskfull/<FOLDER>-<FILE>-<N>/<FILE>, N = 1..16, for
# Install_/b.dl_ and INSTALL/E.DLL.
set -eu
cmd=${1:?start or stop}; build="${2:?build folder}"; root="$build/client-diskfull"
rm -rf "$root"
# The links a test left in its scratch folders: Wine cannot delete a device.
find "$build"/wineprefix/drive_c/users/*/Temp -type l -lname /dev/full -delete 2>/dev/null || true
if [ "$cmd" = start ]; then
  for n in $(seq 1 16); do
    for piece in Install_/b.dl_ INSTALL/E.DLL; do
      folder="$root/${piece%%/*}-${piece##*/}-$n"
      mkdir -p "$folder"
      ln -s /dev/full "$folder/${piece##*/}"
    done
  done
fi
