#!/bin/sh
# Times what description lists and trees cost velm where it writes, each
# beside the run it should stay close to, in one run on tmpfs (or TMPDIR):
#   1. FILES small files (100 B to 2 KB) with a description line each, into
#      a directory drive, against cp -r of the same files and their list;
#   2. the same files without lists in one folder, -r onto a directory
#      drive, against the flat run of them ('DIR/*');
#   3. a numbered series of 1440 KB images from a tree of 40 folders of
#      TREE_FILES / 40 files and from one folder of TREE_FILES files, each
#      with a list in every folder, against the same files without lists.
# Prints figures and ratios; gates nothing.
#
#   bench/lists_and_trees.sh [VELM] [FILES] [TREE_FILES] [ROUNDS]
#
# VELM defaults to build-release/velm. Needs python3 and GNU time.
set -eu
cd "$(dirname "$0")/.."
velm=$(realpath "${1:-build-release/velm}")
files=${2:-20000}
tree_files=${3:-10000}
rounds=${4:-3}
needs="python3 /usr/bin/time"
. bench/scratch.sh

# make_set DIR FOLDERS COUNT LISTS: COUNT files spread over FOLDERS folders of DIR (the files in
# DIR itself for 0), sizes from a fixed seed; LISTS=1 gives every folder a DESCRIPT.ION with a
# line for each of its files.
make_set() {
  python3 - "$@" <<'PY'
import os, random, sys
top, folders, count, lists = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
rnd = random.Random(11)
block = os.urandom(2048)
places = [top] if folders == 0 else [os.path.join(top, "folder%03d" % f) for f in range(folders)]
for place in places:
    os.makedirs(place, exist_ok=True)
lines = {place: [] for place in places}
for i in range(count):
    place = places[i % len(places)]
    name = "F%06d.TXT" % i
    with open(os.path.join(place, name), "wb") as out:
        out.write(block[: rnd.randint(100, 2048)])
    lines[place].append("%s the file number %d\r\n" % (name, i))
if lists:
    for place in places:
        with open(os.path.join(place, "DESCRIPT.ION"), "w", newline="") as out:
            out.write("".join(lines[place]))
PY
}

ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
printf k >key
input=key

# 1. Lines into a directory drive, against cp -r.
make_set described 0 "$files" 1
prepare() { rm -rf target && mkdir target; }
lines_s=$(best_of "%e" env VELM_DRIVE_A="$work/target" "$velm" 'described/*' a:)
grep -q "All files copied." run.out || { echo "velm did not copy every file" >&2; exit 1; }
prepare() { rm -rf target; }
cp_s=$(best_of "%e" cp -r described target)

# 2. -r onto a directory drive, against the flat run of the same files.
make_set plain 0 "$tree_files" 0
prepare() { rm -rf target && mkdir target; }
flat_s=$(best_of "%e" env VELM_DRIVE_A="$work/target" "$velm" 'plain/*' a:)
tree_s=$(best_of "%e" env VELM_DRIVE_A="$work/target" "$velm" -r plain a:)
grep -q "All files copied." run.out || { echo "velm -r did not copy every file" >&2; exit 1; }

# 3. Image series with a list in every folder, against the same files without lists.
per_folder=$((tree_files / 40))
make_set tree_lists 40 "$tree_files" 1
make_set tree_bare 40 "$tree_files" 0
make_set one_lists 0 "$((per_folder * 10))" 1
make_set one_bare 0 "$((per_folder * 10))" 0
prepare() { rm -rf v && mkdir v; }
series() { best_of "%e" env VELM_DRIVE_A="$work/v/disk%03d.img" "$velm" -r "$1" a:; }
tree_lists_s=$(series tree_lists)
tree_bare_s=$(series tree_bare)
one_lists_s=$(series one_lists)
one_bare_s=$(series one_bare)

echo "on $(df -T . | awk 'NR == 2 { print $2 }'), best of $rounds"
printf '%-62s %8s %8s %6s\n' "run" "velm s" "beside" "ratio"
printf '%-62s %8s %8s %6s\n' "$files files, a line each, into a directory drive / cp -r" \
  "$lines_s" "$cp_s" "$(ratio "$lines_s" "$cp_s")"
printf '%-62s %8s %8s %6s\n' "-r onto a directory drive, $tree_files files in one folder / flat" \
  "$tree_s" "$flat_s" "$(ratio "$tree_s" "$flat_s")"
printf '%-62s %8s %8s %6s\n' "1440 KB series, 40 folders of $per_folder, lists / none" \
  "$tree_lists_s" "$tree_bare_s" "$(ratio "$tree_lists_s" "$tree_bare_s")"
printf '%-62s %8s %8s %6s\n' "1440 KB series, one folder of $((per_folder * 10)), lists / none" \
  "$one_lists_s" "$one_bare_s" "$(ratio "$one_lists_s" "$one_bare_s")"
