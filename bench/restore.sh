#!/bin/sh
# Times velm --restore of a numbered series of 1440 KB images made from TREE
# (this machine's /usr/share/doc unless given, with -r and --split), all on
# tmpfs, in one run against
#   - cp -r of the same tree into a directory, and
#   - the README's loop that works without velm: one mcopy -s -n -m per image.
# Each is timed best of ROUNDS into a fresh directory. The figure to hold:
# velm --restore at most 1.5 x cp -r.
#
#   bench/restore.sh [VELM] [TREE] [ROUNDS]
#
# VELM defaults to build-release/velm (cmake --preset release && cmake
# --build --preset release). Needs mtools (mcopy) and GNU time
# (/usr/bin/time). Not a test: it prints figures and gates nothing.
set -eu

cd "$(dirname "$0")/.."
velm=$(realpath "${1:-build-release/velm}")
tree=$(realpath "${2:-/usr/share/doc}")
rounds=${3:-3}

needs="mcopy /usr/bin/time"
. bench/scratch.sh

# The series, once: a tree with links and hidden files gives warnings (exit status 1), and
# what velm left out is left out of every restore alike.
mkdir s
VELM_DRIVE_A="$work/s/disk%03d.img" "$velm" -q -r --split "$tree" a: >series.out 2>&1 || true
images=$(ls s | wc -l)
[ "$images" -gt 0 ] || { echo "velm made no image:" >&2; tail series.out >&2; exit 1; }
files=$(grep -c '' series.out || true)
image_bytes=$(du -sb s | cut -f1)

prepare() { rm -rf r; }
restore_s=$(best_of "%e" env VELM_DRIVE_A="$work/s/disk%03d.img" "$velm" -q --restore=r a:)
restored_files=$(find r -type f | wc -l)
restored_bytes=$(du -sb r | cut -f1)

prepare() { rm -rf c; }
cp_s=$(best_of "%e" cp -r "$tree" c)

cat >mcopy_loop.sh <<'LOOP'
mkdir m
for i in s/disk*.img; do mcopy -s -n -m -i "$i" '::*' m/; done
LOOP
prepare() { rm -rf m; }
mcopy_s=$(best_of "%e" env MTOOLS_SKIP_CHECK=1 sh mcopy_loop.sh)

awk -v tree="$tree" -v images="$images" -v bytes="$image_bytes" -v files="$restored_files" \
  -v restored="$restored_bytes" -v restore="$restore_s" -v cp="$cp_s" -v mcopy="$mcopy_s" \
  -v rounds="$rounds" 'BEGIN {
  printf "%s: %d images of 1440 KB (%.1f MiB), restored %d files, %.1f MiB (best of %d)\n\n",
    tree, images, bytes / 1048576, files, restored / 1048576, rounds
  printf "%-44s %9s\n", "run", "seconds"
  printf "%-44s %9.2f\n", "velm --restore", restore
  printf "%-44s %9.2f\n", "cp -r of the tree", cp
  printf "%-44s %9.2f\n", "mcopy -s -n -m per image", mcopy
  printf "\n%-44s %9.2f %s\n", "velm --restore / cp -r", restore / cp,
    restore / cp <= 1.5 ? "(at most 1.5: held)" : "(more than 1.5)"
  printf "%-44s %9.2f\n", "mcopy loop / velm --restore", mcopy / restore
}'
