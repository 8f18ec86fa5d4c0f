#!/usr/bin/env bash
# Builds the benchmark programs in an optimised build of their own, runs every one and prints
# one table: each road with our figure, its reference's from the same run, their ratio, the aim
# and whether it is met, the load average while it ran and the cores. Each program's whole
# output is kept in <build>/bench-results/. Programs that draw or read keys start their own Xvfb;
# the others run offscreen.
#
# A program that has not ended after its limit is stopped (with every process it started) and
# named in a failed row; each program also ends itself with a failed row when one of its own waits
# passes its limit.
#
# Usage: bash scripts/bench.sh [PATTERN]      (only the programs whose name matches PATTERN)
#   VELMORA_BENCH_BUILD   the build folder (default build-bench)
#   VELMORA_BUILD_JOBS    compile jobs (default: one per core, as memory allows)
#   VELMORA_BENCH_LIMIT   minutes each program may take (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  -h|--help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0 ;;
esac
pattern=${1:-.}

source scripts/as-root.sh
bash scripts/setup.sh --check || as_root bash scripts/setup.sh

build=${VELMORA_BENCH_BUILD:-build-bench}
# The LLM, dictation, Proofread, Summarize and Translate benchmarks use the tests' support library.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON \
  -DVELMORA_BUILD_BENCHMARKS=ON >/dev/null
jobs=${VELMORA_BUILD_JOBS:-}
if [ -z "$jobs" ]; then
  cores=$(nproc)
  by_memory=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo)
  jobs=$(( by_memory < cores ? by_memory : cores ))
  [ "$jobs" -ge 1 ] || jobs=1
fi
cmake --build "$build" -j "$jobs" --target velmora_benchmarks

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
table="$results/table.tsv"
: >"$table"
limit=${VELMORA_BENCH_LIMIT:-30}
# The program runs in the background so that an interrupt reaches this script at once; it is
# passed on to the program's whole process group (timeout's own).
running=
scratch=
trap '[ -z "$running" ] || kill -TERM "$running" 2>/dev/null; [ -z "$scratch" ] || rm -rf "$scratch"; exit 130' \
  INT TERM
while read -r program; do
  [ -n "$program" ] || continue
  [[ "$program" =~ $pattern ]] || continue
  path=$(find "$build/bench" -type f -name "$program" -perm -u+x | head -n 1)
  if [ -z "$path" ]; then
    printf 'ROW\t%s: not built\t-\t-\t-\t-\tNO\t-\t-\n' "$program" >>"$table"
    continue
  fi
  echo "== $program" >&2
  status=0
  started=$SECONDS
  # Its temporary files (a seeded Library takes hundreds of megabytes) go into a folder removed
  # after it, however it ended.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$program-XXXXXX")
  # timeout signals its own process group: the program, its Xvfb and the helpers it started.
  TMPDIR=$scratch timeout --kill-after=30s "${limit}m" "$path" </dev/null >"$results/$program.log" \
    2>"$results/$program.err" &
  running=$!
  wait "$running" || status=$?
  running=
  rm -rf "$scratch"
  scratch=
  grep -a '^ROW' "$results/$program.log" >>"$table" || true
  # 124: stopped at the limit; 137: killed 30 s after that, as it had not ended.
  if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ $((SECONDS - started)) -ge $((limit * 60)) ]; }; then
    printf 'ROW\t%s: no end within its limit of %s min, stopped (see %s)\t-\t-\t-\t-\tNO\t-\t-\n' "$program" \
      "$limit" "$results/$program.err" >>"$table"
  elif [ "$status" -ne 0 ] && grep -qa "^ROW"$'\t'"$program: " "$results/$program.log"; then
    : # the program named its own failure
  elif [ "$status" -ne 0 ] || ! grep -qa '^ROW' "$results/$program.log"; then
    printf 'ROW\t%s: failed (exit %s, see %s)\t-\t-\t-\t-\tNO\t-\t-\n' "$program" "$status" \
      "$results/$program.err" >>"$table"
  fi
done <"$build/bench/programs.txt"

echo
printf 'Benchmarks on %s, %s cores, load average %s\n' "$(uname -n)" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
{
  printf 'road\tours\treference\tratio\taim\tmet\tload\tcores\n'
  cut -f2- "$table"
} | awk -F'\t' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
  NF > columns { columns = NF }
  END { for (r = 1; r <= NR; r++) { line = ""
          for (i = 1; i <= columns; i++) line = line sprintf("%-" width[i] + 2 "s", cell[r, i])
          sub(/ +$/, "", line); print line } }'
! cut -f7 "$table" | grep -qx NO
