#!/bin/sh
# Times the plan of a run with -r (velm --dry-run -r TREE a:) onto 1.44 MB
# floppies beside fpart -s 1457664 TREE, each timed in turn on the same
# trees, warm cache, best of ROUNDS runs: FOLDERS x FILES sparse files
# (bench/make_tree.sh; 2,000 x 50 = 100,000 by default, on tmpfs), the same
# with a description list in every folder, as many files each in a folder of
# its own, and the adversarial tree: every file in a folder of its own, the
# names of both long enough for five long-name entries. For each tree it
# prints the seconds, the peak memory and the bytes a file adds to it (above
# the same command on a tree of one file), the ratio to fpart, and the disks
# velm plans beside the bound (the files' clusters plus one cluster for each
# folder that holds a file, over a disk's 2,847 clusters) and fpart's parts.
#
#   bench/tree_dry_run.sh [VELM] [FOLDERS] [FILES] [ROUNDS]
#
# VELM defaults to build-release/velm. Needs python3, GNU time
# (/usr/bin/time) and fpart (Debian package fpart).
# Not a test: it prints figures and gates nothing.
set -eu
cd "$(dirname "$0")/.."
make_tree=$(realpath bench/make_tree.sh)
velm=$(realpath "${1:-build-release/velm}")
folders=${2:-2000}
files=${3:-50}
rounds=${4:-5}
needs="python3 /usr/bin/time fpart"
. bench/scratch.sh

total=$((folders * files))
"$make_tree" plain "$folders" "$files"
"$make_tree" described "$folders" "$files" described
"$make_tree" scattered "$total" 1
for tree in plain described scattered; do
  "$make_tree" "one-$tree" 1 1
done
python3 - adversarial "$total" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(2)
for name, files in ((root, count), ("one-" + root, 1)):
    os.mkdir(name)
    for i in range(files):
        folder = os.path.join(name, "a folder whose name takes five long-name entries %06d" % i)
        os.mkdir(folder)
        path = os.path.join(folder, "a file whose name takes five long-name entries %06d.dat" % i)
        with open(path, "wb") as out:
            out.truncate(random.randint(100, 65536))
PY

# The fewest 1440 KB disks a tree can need: its files' clusters of 512
# bytes plus one for each folder that holds a file, over 2,847 a disk.
bound() {
  python3 - "$1" <<'PY'
import os, sys
clusters = folders = 0
for folder, _, names in os.walk(sys.argv[1]):
    sizes = [os.path.getsize(os.path.join(folder, n)) for n in names if n != "DESCRIPT.ION"]
    if sizes:
        folders += 1
        clusters += sum((size + 511) // 512 for size in sizes)
print(-(-(clusters + folders) // 2847))
PY
}

# row LABEL TREE COMMAND...: seconds, peak MiB and bytes a file of COMMAND
# on TREE; sets $seconds.
row() {
  label=$1
  tree=$2
  shift 2
  base=$(on "one-$tree" "$@")
  figures=$(on "$tree" "$@")
  set -- $figures
  seconds=$1
  printf '%-34s %8s %9.1f %10.0f' "$label" "$1" "$(echo "$2" | awk '{ print $1 / 1024 }')" \
    "$(echo "$2 ${base#* } $total" | awk '{ print ($1 - $2) * 1024 / ($3 > 1 ? $3 - 1 : 1) }')"
}

echo "plans of $total files onto 1440 KB floppies; best of $rounds runs"
printf '%-34s %8s %9s %10s %7s %6s %6s\n' "command" "seconds" "peak MiB" "bytes/file" "ratio" \
  "disks" "bound"
for tree in plain described scattered adversarial; do
  # Once untimed, so that every command finds the tree in the cache.
  fpart -s 1457664 -o /dev/null "$tree" >/dev/null 2>&1
  row "fpart -s 1457664 ($tree)" "$tree" fpart -s 1457664 -o /dev/null @
  fpart_seconds=$seconds
  # fpart names its parts on standard error.
  parts=$(fpart -s 1457664 "$tree" 2>&1 >/dev/null | grep -c '^Part' || true)
  printf ' %7s %6s %6s\n' "" "$parts" ""
  row "velm --dry-run -r ($tree)" "$tree" "$velm" --dry-run -r @ a:
  disks=$("$velm" --dry-run -r "$tree" a: 2>/dev/null | sed -n 's/^Disks needed: //p')
  printf ' %7.2f %6s %6s\n' "$(echo "$seconds $fpart_seconds" | awk '{ print $1 / $2 }')" \
    "$disks" "$(bound "$tree")"
done
