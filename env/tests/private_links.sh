#!/usr/bin/env bash
# Junctions for the private-folder tests, made as Unix symbolic links (Wine
# shows a link to a folder as a reparse point, and cannot make one itself).
#   private_links.sh BUILD
# makes BUILD/env-links/:
#   linked-top/QvxDrevon -> elsewhere-top            the client's own folder a link
#   linked-parent/QvxDrevon/DUVERUR -> elsewhere-parent
#   work/qvx1/Install_ -> elsewhere-work, work/qvx1/install/ENGLISH (plain)
#   sweep/DUVERUR/qvx1/kept -> elsewhere-sweep (holding precious.txt)
#   swap/DUVERUR/qvx1/Install_/ENGLISH/readme.txt, two days old, and
#   swap/prepared/ENGLISH -> elsewhere-swap (holding readme.txt): what another
#   program would put in Install_'s place while the sweep works
set -eu
root="${1:?build folder}/env-links"
rm -rf "$root"
mkdir -p "$root"/{linked-top,linked-parent/QvxDrevon,work/qvx1/install/ENGLISH,sweep/DUVERUR/qvx1}
mkdir -p "$root"/swap/{DUVERUR/qvx1/Install_/ENGLISH,prepared}
for name in top parent work sweep swap; do mkdir -p "$root/elsewhere-$name"; done
echo p >"$root/elsewhere-sweep/precious.txt"
echo p >"$root/elsewhere-swap/readme.txt"
echo r >"$root/swap/DUVERUR/qvx1/Install_/ENGLISH/readme.txt"
ln -s "$root/elsewhere-swap" "$root/swap/prepared/ENGLISH"
find "$root/swap/DUVERUR/qvx1" "$root/elsewhere-swap" -exec touch -h -d '2 days ago' {} +
ln -s "$root/elsewhere-top" "$root/linked-top/QvxDrevon"
ln -s "$root/elsewhere-parent" "$root/linked-parent/QvxDrevon/DUVERUR"
ln -s "$root/elsewhere-work" "$root/work/qvx1/Install_"
ln -s "$root/elsewhere-sweep" "$root/sweep/DUVERUR/qvx1/kept"
# Two days old: a folder the sweep would remove if it followed the link.
touch -d '2 days ago' "$root/sweep/DUVERUR/qvx1" "$root/elsewhere-sweep/precious.txt"
