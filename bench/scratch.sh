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
# The cleanup runs once, at the exit; a signal only makes the script exit.
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cd "$work"

# best_of FORMAT COMMAND...: runs COMMAND $rounds times under GNU time,
# `prepare` (untimed) before each run, standard input from $input (default
# /dev/null), standard output and error into run.out and run.err; prints the
# figures of the run with the least wall time. FORMAT is GNU time's and
# must begin with %e. A run that fails ends the script: its figures would
# say nothing.
prepare() { :; }
best_of() {
  format=$1
  shift
  best=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    prepare
    if ! /usr/bin/time -f "$format" -o time.out "$@" <"${input:-/dev/null}" >run.out 2>run.err; then
      echo "failed: $*" >&2
      tail -n 5 run.out run.err time.out >&2
      exit 1
    fi
    # GNU time puts a line such as "Command terminated by signal N" before
    # the figures when there is one to say: they are on the last line.
    figures=$(tail -n 1 time.out)
    if [ -z "$best" ] ||
      awk -v a="${figures%% *}" -v b="${best%% *}" 'BEGIN { exit !(a + 0 < b + 0) }'; then
      best=$figures
    fi
    round=$((round + 1))
  done
  echo "$best"
}

# on NAME COMMAND...: best_of "%e %M" for COMMAND with the @ in its words
# replaced by NAME (a set or a tree in the scratch directory): the best wall
# time and that run's peak KiB.
on() {
  on_name=$1
  shift
  count=$#
  for word; do
    case $word in *@*) word=${word%%@*}$on_name${word#*@} ;; esac
    set -- "$@" "$word"
  done
  shift "$count"
  best_of "%e %M" "$@"
}
