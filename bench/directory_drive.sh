#!/bin/sh
# Times velm filling a directory drive (the copy path of a mounted disk: a
# temporary file, its data, its times, fsync, rename, a free-space query)
# with many small files (100 B to LARGEST bytes, 64 KiB unless given; sizes
# from a fixed seed), on tmpfs (or on TMPDIR where /dev/shm cannot be used),
# against cp -r of the same files into a directory, and reports velm's user
# CPU time. Prints figures and gates nothing.
#
#   bench/directory_drive.sh [VELM] [FILES] [ROUNDS] [LARGEST]
#
# VELM defaults to build-release/velm. Needs python3 and GNU time.
set -eu
cd "$(dirname "$0")/.."
velm=$(realpath "${1:-build-release/velm}")
files=${2:-16000}
rounds=${3:-5}
largest=${4:-65536}
needs="python3 /usr/bin/time"
. bench/scratch.sh
python3 - "$files" "$largest" <<'PY'
import os, random, sys
random.seed(3)
largest = int(sys.argv[2])
block = os.urandom(largest)
os.mkdir("src")
for i in range(int(sys.argv[1])):
    with open("src/S%06d.TXT" % i, "wb") as out:
        out.write(block[: random.randint(100, largest)])
PY
printf k >key

# Wall and user seconds of the fastest run; the target is emptied first.
prepare() { rm -rf target && mkdir target; }
input=key
figures=$(best_of "%e %U" env VELM_DRIVE_A="$work/target" "$velm" 'src/*' a:)
velm_wall=${figures% *}
velm_user=${figures#* }
grep -q "All files copied." run.out || { echo "velm did not copy every file:" >&2; tail run.out >&2; exit 1; }
cp_wall=$(best_of "%e" sh -c 'rmdir target && exec cp -r src target')
echo "$files files into a directory drive on $(df -T . | awk 'NR == 2 { print $2 }'), best of $rounds"
printf '%-28s %8s %10s\n' "run" "seconds" "user CPU"
printf '%-28s %8s %10s\n' "velm 'src/*' a:" "$velm_wall" "$velm_user"
printf '%-28s %8s\n' "cp -r src target" "$cp_wall"
printf '%-28s %8.2f\n' "velm / cp" "$(echo "$velm_wall $cp_wall" | awk '{ print $1 / $2 }')"
