#!/bin/sh
# Times a dry-run plan of many files (100 B to 64 KiB, sizes from a fixed
# seed, on tmpfs) onto 1.44 MB floppies, given by velm's own quoted pattern
# and by --files-from, without descriptions and with an entry for every
# file, and reports wall time and peak memory beside fpart -s 1457664 on the
# same files (when fpart is installed). The memory a file costs is the peak
# above that of the same command on a set of one file, over the other files.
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

# The sets plain/ and described/ (each file with an entry in DESCRIPT.ION),
# their lists for --files-from, and one-plain/ and one-described/ holding
# only their first file.
python3 - "$files" <<'PY'
import os, random, sys
count = int(sys.argv[1])
random.seed(1)
block = os.urandom(65536)
sets = {"plain": count, "described": count, "one-plain": 1, "one-described": 1}
for directory in sets:
    os.mkdir(directory)
lines = []
for i in range(count):
    name = "F%06d.DAT" % i
    data = block[: random.randint(100, 65536)]
    for directory, size in sets.items():
        if i < size:
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)
    lines.append("%s file number %d, described in %d bytes\r\n" % (name, i, 20 + i % 100))
for directory, size in sets.items():
    if directory.endswith("described"):
        with open(directory + "/DESCRIPT.ION", "w") as out:
            out.writelines(lines[:size])
    with open(directory + ".list", "w") as out:
        out.writelines(os.path.join(directory, "F%06d.DAT\n" % i) for i in range(size))
PY

# row LABEL SET COMMAND...: seconds and peak MiB on SET, the peak MiB on the
# set of one file, and the bytes each further file adds to the peak.
row() {
  label=$1
  set_name=$2
  shift 2
  base=$(on "one-$set_name" "$@")
  figures=$(on "$set_name" "$@")
  set -- $figures
  printf '%-44s %8s %9.1f %9.1f %10.0f\n' "$label" "$1" "$(echo "$2" | awk '{ print $1 / 1024 }')" \
    "$(echo "${base#* }" | awk '{ print $1 / 1024 }')" \
    "$(echo "$2 ${base#* } $files" | awk '{ print ($1 - $2) * 1024 / ($3 > 1 ? $3 - 1 : 1) }')"
}

echo "dry run of $files files onto 1440 KB floppies; best of $rounds runs"
printf '%-44s %8s %9s %9s %10s\n' "command" "seconds" "peak MiB" "one file" "bytes/file"
for set in plain described; do
  row "velm --dry-run '$set/*' ($set)" "$set" "$velm" --dry-run "@/*" a:
  row "velm --dry-run --files-from ($set)" "$set" "$velm" --dry-run --files-from=@.list a:
done
if command -v fpart >/dev/null; then
  row "fpart -s 1457664 (plain)" plain fpart -s 1457664 -o /dev/null @
else
  echo "fpart is not installed (Debian package fpart): no comparison"
fi
