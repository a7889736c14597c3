#!/bin/sh
# Times a dry-run plan of many files (100 B to 64 KiB, sizes from a fixed
# seed, on tmpfs) onto 1.44 MB floppies, given by velm's own quoted pattern
# and by --files-from, without descriptions and with an entry for every
# file, and reports wall time and peak memory beside fpart -s 1457664 on the
# same files (when fpart is installed).
#
#   bench/dry_run.sh [VELM] [FILES] [ROUNDS]
#
# VELM defaults to build-release/velm (cmake --preset release && cmake
# --build --preset release). Needs python3 and GNU time (/usr/bin/time).
# Not a test: it prints figures and gates nothing.
set -eu
cd "$(dirname "$0")/.."
velm=$(realpath "${1:-build-release/velm}")
files=${2:-100000}
rounds=${3:-5}
needs="python3 /usr/bin/time"
. bench/scratch.sh

python3 - "$files" <<'PY'
import os, random, sys
count = int(sys.argv[1])
random.seed(1)
block = os.urandom(65536)
for directory in ("plain", "described"):
    os.mkdir(directory)
lines = []
for i in range(count):
    name = "F%06d.DAT" % i
    data = block[: random.randint(100, 65536)]
    for directory in ("plain", "described"):
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)
    lines.append("%s file number %d, described in %d bytes\r\n" % (name, i, 20 + i % 100))
with open("described/DESCRIPT.ION", "w") as out:
    out.writelines(lines)
for directory in ("plain", "described"):
    with open(directory + ".list", "w") as out:
        out.writelines(os.path.join(directory, "F%06d.DAT\n" % i) for i in range(count))
PY

# Best wall time and the peak memory of that run, of $rounds runs.
measure() {
  best=""
  i=0
  while [ "$i" -lt "$rounds" ]; do
    /usr/bin/time -f "%e %M" -o time.out "$@" >/dev/null 2>&1 || true
    best=$(cat time.out | awk -v best="$best" '{ if (best == "" || $1 < substr(best, 1, index(best, " ") - 1)) print $1 " " $2; else print best }')
    i=$((i + 1))
  done
  echo "$best"
}

echo "dry run of $files files onto 1440 KB floppies; best of $rounds runs (wall seconds, peak MiB)"
printf '%-44s %8s %10s %8s\n' "command" "seconds" "peak MiB" "peak/file"
row() {
  label=$1
  shift
  set -- $(measure "$@")
  printf '%-44s %8s %10.1f %8.0f\n' "$label" "$1" "$(echo "$2" | awk '{print $1 / 1024}')" \
    "$(echo "$2 $files" | awk '{print $1 * 1024 / $2}')"
}
for set in plain described; do
  row "velm --dry-run '$set/*' ($set)" "$velm" --dry-run "$set/*" a:
  row "velm --dry-run --files-from ($set)" "$velm" --dry-run --files-from="$set.list" a:
done
if command -v fpart >/dev/null; then
  row "fpart -s 1457664 (plain)" fpart -s 1457664 -o /dev/null plain
else
  echo "fpart is not installed (Debian package fpart): no comparison"
fi
