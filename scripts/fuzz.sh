#!/usr/bin/env bash
# scripts/fuzz.sh <fuzz build folder> <seconds per target>
# Runs each fuzz target from its seed corpus for a bounded time and prints executions per second and
# coverage. New inputs collect in <build>/corpus/<target>; to keep the useful ones as seeds, run
#   <build>/<target>_fuzz -merge=1 fuzz/corpus/<target> <build>/corpus/<target>
# A crash leaves its input as <build>/crash-<target>-...: add it to the seed corpus with the fix.
set -euo pipefail
build=${1:?fuzz build folder}
seconds=${2:-60}
top="$(cd "$(dirname "$0")/.." && pwd)"
failed=()
summary=()
for program in "$build"/*_fuzz; do
  target=$(basename "$program" _fuzz)
  mkdir -p "$build/corpus/$target"
  log="$build/$target.log"
  echo "fuzz: $target for ${seconds}s"
  if ! "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
      "$build/corpus/$target" "$top/fuzz/corpus/$target" >"$log" 2>&1; then
    failed+=("$target")
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" || tail -20 "$log"
  fi
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse)' "$log" | tail -1 | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([^ ]*\).*/\1 edges, \2 features, corpus \3/p')
  summary+=("$(printf '%-14s %8s runs %7s exec/s  %s' "$target" "${runs:-?}" "${execs:-?}" "${cov:-?}")")
done
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: crashed: ${failed[*]} (logs in $build)" >&2
  exit 1
fi
