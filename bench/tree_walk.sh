#!/bin/sh
# Times the walk of a run with -r over a tree of FOLDERS x FILES sparse files
# (bench/make_tree.sh; 2,000 x 50 = 100,000 by default, on tmpfs), with and
# without a description list in every folder, and over as many files each
# in a folder of its own, beside fpart -s 1457664 on the same trees, each
# timed in turn. Reports the best wall time of ROUNDS
# runs and that run's peak memory; the memory a file costs is the peak above
# that of the same command on a tree of one file, over the other files.
#
#   bench/tree_walk.sh [VELM_TREE_WALK] [FOLDERS] [FILES] [ROUNDS]
#
# VELM_TREE_WALK defaults to build-bench/bench/velm_tree_walk (cmake --preset
# bench && cmake --build --preset bench). Needs python3, GNU time
# (/usr/bin/time) and fpart (Debian package fpart) for the comparison.
# Not a test: it prints figures and gates nothing.
set -eu
cd "$(dirname "$0")/.."
make_tree=$(realpath bench/make_tree.sh)
velm=$(realpath "${1:-build-bench/bench/velm_tree_walk}")
folders=${2:-2000}
files=${3:-50}
rounds=${4:-5}
needs="python3 /usr/bin/time"
. bench/scratch.sh

"$make_tree" plain "$folders" "$files"
"$make_tree" described "$folders" "$files" described
"$make_tree" one-plain 1 1
"$make_tree" one-described 1 1 described
total=$((folders * files))
"$make_tree" scattered "$total" 1
"$make_tree" one-scattered 1 1

# row LABEL SET COMMAND...: seconds and peak MiB of COMMAND with SET as its
# last word, the peak MiB on the tree of one file, and the bytes each
# further file adds to the peak.
row() {
  label=$1
  set_name=$2
  shift 2
  base=$(best_of "%e %M" "$@" "one-$set_name")
  figures=$(best_of "%e %M" "$@" "$set_name")
  set -- $figures
  printf '%-40s %8s %9.1f %9.1f %10.0f\n' "$label" "$1" "$(echo "$2" | awk '{ print $1 / 1024 }')" \
    "$(echo "${base#* }" | awk '{ print $1 / 1024 }')" \
    "$(echo "$2 ${base#* } $total" | awk '{ print ($1 - $2) * 1024 / ($3 > 1 ? $3 - 1 : 1) }')"
}

echo "walk of $total files in $folders folders; best of $rounds runs"
printf '%-40s %8s %9s %9s %10s\n' "command" "seconds" "peak MiB" "one file" "bytes/file"
# Once untimed, so that every command finds the tree in the cache.
"$velm" plain described scattered >/dev/null
row "velm walk (plain)" plain "$velm"
row "velm walk (a list in every folder)" described "$velm"
row "velm walk (a folder for every file)" scattered "$velm"
if command -v fpart >/dev/null; then
  row "fpart -s 1457664 (plain)" plain fpart -s 1457664 -o /dev/null
  row "fpart -s 1457664 (described)" described fpart -s 1457664 -o /dev/null
  row "fpart -s 1457664 (scattered)" scattered fpart -s 1457664 -o /dev/null
else
  echo "fpart is not installed (Debian package fpart): no comparison"
fi
