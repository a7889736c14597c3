# Sourced by the benchmark scripts from the project root, with $velm set:
# checks that velm is built and the tools in $needs are there, then moves
# into a scratch directory on tmpfs (where there is one) removed on exit.
[ -x "$velm" ] || { echo "no velm at $velm: build it first" >&2; exit 1; }
for tool in ${needs:-}; do
  command -v "$tool" >/dev/null || { echo "$tool is needed to run this benchmark" >&2; exit 1; }
done
parent=/dev/shm
[ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/velm-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
