#!/bin/sh
# --together beside -r alone (velm --dry-run -r [--together] TREE a:).
#
# The figures: for each tree of issue 28 (generated from a fixed seed, every
# file sparse, on tmpfs: 3,000 folders of 2 files of 100 to 3,000 bytes,
# 3,000 folders of 3, 4,000 folders of 1 to 3, each folder directly below
# the named one; and this machine's /usr/include, /usr/share/doc and
# /usr/lib/python3/dist-packages where they are there, with --split), the
# disks of -r and of -r --together, the bound, and the folders whose files
# stand on more than one disk (from the plan's log). The bound is the
# fewest disks the tree can need: every file's clusters plus each folder's
# own clusters (its '.', '..' and its files' entries) once, over a disk's
# data clusters.
#
# The times: the plans of the benchmark trees (bench/make_tree.sh: 100,000
# files in 2,000 folders, and the 3,000 folders of 3 small files) onto
# 1.44 MB floppies with -r, with -r --together and by fpart -s 1457664,
# each timed in turn, warm cache, best of ROUNDS runs, with the ratio of
# --together to -r alone.
#
#   bench/together.sh [VELM] [ROUNDS]
#
# VELM defaults to build-release/velm. Needs python3, GNU time
# (/usr/bin/time) and fpart (Debian package fpart).
# Not a test: it prints figures and gates nothing.
set -eu
cd "$(dirname "$0")/.."
make_tree=$(realpath bench/make_tree.sh)
velm=$(realpath "${1:-build-release/velm}")
rounds=${2:-5}
needs="python3 /usr/bin/time fpart"
. bench/scratch.sh

# small NAME FOLDERS LEAST MOST: FOLDERS folders dirNNNN below NAME, each of
# LEAST to MOST files of 100 to 3,000 bytes.
small() {
  python3 - "$@" <<'PY'
import os, random, sys
root, folders, least, most = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
random.seed(28)
os.mkdir(root)
for i in range(folders):
    folder = os.path.join(root, "dir%04d" % i)
    os.mkdir(folder)
    for j in range(random.randint(least, most)):
        with open(os.path.join(folder, "file%d.dat" % j), "wb") as out:
            out.truncate(random.randint(100, 3000))
PY
}

small small2 3000 2 2
small small3 3000 3 3
small small13 4000 1 3
"$make_tree" plain 2000 50

# bound TREE KB: the fewest disks of the format the tree can need, its files as velm takes
# them (no hidden names, no lists, links to files followed, links to folders not).
bound() {
  python3 - "$1" "$2" <<'PY'
import math, os, re, stat, sys
root, kb = sys.argv[1], int(sys.argv[2])
cluster = 512 if kb in (160, 180, 1200, 1440) else 1024
data = {160: 313, 180: 351, 320: 315, 360: 354, 720: 713, 1200: 2371, 1440: 2847, 2880: 2863}[kb]
per_cluster = cluster // 32
short = re.compile(r"^[A-Z0-9_~!#$%&'()@^`{}-]{1,8}(\.[A-Z0-9_~!#$%&'()@^`{}-]{1,3})?$")
def entries(name):
    return 1 if short.match(name) else 1 + math.ceil(len(name.encode("utf-16-le")) / 2 / 13)
clusters = 0
for folder, dirs, names in os.walk(root):
    dirs[:] = [d for d in dirs if not d.startswith(".") and d.upper() != "DESCRIPT.ION"]
    taken = 0
    held = 2 + sum(entries(d) for d in dirs)
    for name in names:
        path = os.path.join(folder, name)
        if name.startswith(".") or name.upper() == "DESCRIPT.ION":
            continue
        try:
            info = os.stat(path)
        except OSError:
            continue
        if not stat.S_ISREG(info.st_mode):
            continue
        taken += 1
        held += entries(name)
        clusters += -(-info.st_size // cluster)
    if taken:
        clusters += -(-held // per_cluster)
print(-(-clusters // data))
PY
}

# spread LOG: the folders whose files stand on more than one disk of the log.
spread() {
  python3 - "$1" <<'PY'
import collections, sys
disks = collections.defaultdict(set)
disk = 0
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    line = line.rstrip("\r\n")
    if line.startswith("Disk number "):
        disk = int(line.split()[2])
    elif line and not line.endswith("/") and not line.startswith("Warning"):
        disks[line.rsplit("/", 1)[0] if "/" in line else ""].add(disk)
print(sum(1 for on in disks.values() if len(on) > 1))
PY
}

# plan TREE KB [OPTIONS]: the disks of a dry run; its log in plan.log.
plan() {
  tree=$1
  kb=$2
  shift 2
  "$velm" --dry-run -r --format="$kb" "$@" -log:plan.log "$tree" a: 2>/dev/null |
    sed -n 's/^Disks needed: //p'
}

echo "disks of -r and of -r --together beside the bound; folders on more than one disk"
printf '%-46s %5s %7s %11s %6s %9s %11s\n' "tree" "KB" "-r" "--together" "bound" "spread -r" \
  "spread tog."
figures() {
  label=$1
  tree=$2
  kb=$3
  shift 3
  alone=$(plan "$tree" "$kb" "$@")
  alone_spread=$(spread plan.log)
  together=$(plan "$tree" "$kb" --together "$@")
  together_spread=$(spread plan.log)
  printf '%-46s %5s %7s %11s %6s %9s %11s\n' "$label" "$kb" "$alone" "$together" \
    "$(bound "$tree" "$kb")" "$alone_spread" "$together_spread"
}
figures "3,000 folders of 2 files (100-3,000 B)" small2 360
figures "3,000 folders of 2 files (100-3,000 B)" small2 1440
figures "3,000 folders of 3 files" small3 360
figures "3,000 folders of 3 files" small3 1440
figures "4,000 folders of 1-3 files" small13 360
figures "4,000 folders of 1-3 files" small13 1440
figures "2,000 folders of 50 files (100 B-64 KiB)" plain 1440
for tree in /usr/include /usr/share/doc /usr/lib/python3/dist-packages; do
  [ -d "$tree" ] || continue
  figures "$tree, --split" "$tree" 360 --split
  figures "$tree, --split" "$tree" 1440 --split
done

echo
echo "plans onto 1440 KB floppies; best of $rounds runs (seconds, peak MiB)"
printf '%-36s %16s %16s %16s %9s\n' "tree" "-r" "-r --together" "fpart -s 1457664" "tog./-r"
for tree in plain small3; do
  case $tree in
    plain) label="100,000 files in 2,000 folders" ;;
    *) label="3,000 folders of 3 small files" ;;
  esac
  fpart -s 1457664 -o /dev/null "$tree" >/dev/null 2>&1
  set -- $(on "$tree" "$velm" --dry-run -r @ a:)
  alone="$1 $(echo "$2" | awk '{ printf "%.1f", $1 / 1024 }')"
  alone_seconds=$1
  set -- $(on "$tree" "$velm" --dry-run -r --together @ a:)
  together="$1 $(echo "$2" | awk '{ printf "%.1f", $1 / 1024 }')"
  together_seconds=$1
  set -- $(on "$tree" fpart -s 1457664 -o /dev/null @)
  fpart_figures="$1 $(echo "$2" | awk '{ printf "%.1f", $1 / 1024 }')"
  printf '%-36s %16s %16s %16s %9.2f\n' "$label" "$alone" "$together" "$fpart_figures" \
    "$(echo "$together_seconds $alone_seconds" | awk '{ print $1 / $2 }')"
done
