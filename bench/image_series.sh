#!/bin/sh
# Times velm filling a numbered series of 1440 KB images with 10,000 files
# of 100 B to LARGEST bytes (64 KiB unless given; sizes from a fixed seed),
# everything on tmpfs, against
#   - cp -r of the same files into a directory, and
#   - the script a user would write instead: mformat -f 1440 -C -i diskN.img ::
#     and one mcopy -i diskN.img FILE :: per file, in the placement of velm's log;
# and tells how much of velm's time the packing rule takes: a dry run of the
# same files (analysis and packing, no copy) and, where perf works, the share
# of the samples in the picker.
#
#   bench/image_series.sh [VELM] [FILES] [SEED] [ROUNDS] [LARGEST]
#
# VELM defaults to build-release/velm (cmake --preset release && cmake
# --build --preset release). Needs mtools (mformat, mcopy), perl and GNU
# time (/usr/bin/time); perf is optional. Not a test: it prints figures and
# gates nothing.
set -eu

cd "$(dirname "$0")/.."
velm=$(realpath "${1:-build-release/velm}")
files=${2:-10000}
seed=${3:-1}
rounds=${4:-3}
largest=${5:-65536}

needs="mformat mcopy perl /usr/bin/time"
. bench/scratch.sh

# The files: sizes uniform in [100, largest], bytes cut from one seeded block.
mkdir src
perl -e '
  my ($count, $seed, $largest) = @ARGV;
  srand($seed);
  my $block = join "", map { chr(int(rand(256))) } 1 .. 2 * $largest;
  for my $i (0 .. $count - 1) {
    my $size = 100 + int(rand($largest - 100 + 1));
    open my $out, ">", sprintf("src/F%05d.DAT", $i) or die $!;
    binmode $out;
    print $out substr($block, ($i * 7919) % $largest, $size);
    close $out;
  }' "$files" "$seed" "$largest"
bytes=$(du -sb src | cut -f1)

prepare() { rm -rf v && mkdir v; }
velm_s=$(best_of "%e" env VELM_DRIVE_A="$work/v/disk%03d.img" "$velm" -log:velm.log 'src/*' a:)
images=$(ls v | wc -l)
grep -q "All files copied." run.out || { echo "velm did not copy every file:" >&2; tail run.out >&2; exit 1; }

prepare() { rm -rf c; }
cp_s=$(best_of "%e" cp -r src c)

prepare() { :; }
dry_s=$(best_of "%e" "$velm" --dry-run 'src/*' a:)

# The user's script, in velm's placement.
awk '
  /^Disk number / { n = $3; printf "mformat -f 1440 -C -i s/disk%03d.img ::\n", n; next }
  NF { printf "mcopy -i s/disk%03d.img src/%s ::\n", n, $0 }
' velm.log >script.sh
prepare() { rm -rf s && mkdir s; }
rounds_kept=$rounds
rounds=1
script_s=$(best_of "%e" env MTOOLS_SKIP_CHECK=1 sh script.sh)
rounds=$rounds_kept
[ "$(ls s | wc -l)" -eq "$images" ] || { echo "the script made other images than velm" >&2; exit 1; }

# The packing rule's share of velm's samples: the disk loop picks through
# FlatPicker and its PickIndex (the plan's own methods are mostly inlined
# into the loop) and places with place_row.
packing_share="n/a (no perf)"
if command -v perf >/dev/null; then
  rm -rf v
  mkdir v
  if VELM_DRIVE_A="$work/v/disk%03d.img" perf record -q -F 4999 -o perf.data -- \
    "$velm" 'src/*' a: >/dev/null 2>perf.err; then
    packing_share=$(perf report -i perf.data --stdio --no-children --sort symbol 2>/dev/null |
      awk '/FlatPicker|PickIndex|place_row/ { gsub("%", "", $1); s += $1 } END { printf "%.1f %%", s }')
  else
    packing_share="n/a (perf record failed)"
  fi
fi

awk -v files="$files" -v bytes="$bytes" -v images="$images" -v velm="$velm_s" -v cp="$cp_s" \
  -v script="$script_s" -v dry="$dry_s" -v share="$packing_share" -v rounds="$rounds" 'BEGIN {
  printf "%d files, %.1f MiB, into %d images of 1440 KB (best of %d; script once)\n\n", files, bytes / 1048576, images, rounds
  printf "%-44s %9s\n", "run", "seconds"
  printf "%-44s %9.2f\n", "velm, numbered 1440 KB series", velm
  printf "%-44s %9.2f\n", "cp -r into a directory", cp
  printf "%-44s %9.2f\n", "mformat + one mcopy per file", script
  printf "%-44s %9.2f\n", "velm --dry-run (analysis and packing)", dry
  printf "\n%-44s %9.2f\n", "velm / cp", velm / cp
  printf "%-44s %9.1f\n", "script / velm", script / velm
  printf "%-44s %8.1f %%\n", "dry run / velm", 100 * dry / velm
  printf "%-44s %9s\n", "packing rule in velm (perf samples)", share
}'
