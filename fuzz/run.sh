#!/bin/sh
# Runs the fuzz programs of the build folder $1 for $2 seconds each (every
# target, or only those named after the seconds) and
# prints, per target, the executions, the coverage reached and the number
# of findings (crashes, sanitizer reports, runs over 1 s, leaks, more than
# 300 MB in one allocation). New inputs collect in $1/corpus/NAME beside
# the saved seeds of fuzz/corpus/NAME; findings go to $1/findings/.
set -u
build=$1
seconds=$2
shift 2
targets=${*:-compile smf bitmap bmp2png gif2png plmdump plmview utf8 words plmnotes lsp font}
src=$(dirname "$0")
mkdir -p "$build/findings"
printf '%-10s %12s %8s %8s %9s\n' target executions cov ft findings
status=0
for target in $targets; do
  program="$build/fuzz/fuzz_$target"
  corpus="$build/corpus/$target"
  log="$build/fuzz_$target.log"
  mkdir -p "$corpus"
  dict=""
  [ "$target" = compile ] && dict="-dict=$src/epl.dict"
  ASAN_OPTIONS=detect_leaks=1 "$program" $dict -max_total_time="$seconds" -timeout=1 \
    -malloc_limit_mb=300 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="$build/findings/$target-" "$corpus" "$src/corpus/$target" >"$log" 2>&1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  findings=$(find "$build/findings" -name "$target-*" | wc -l)
  [ -n "${runs:-}" ] || status=1
  [ "$findings" -ne 0 ] && status=1
  printf '%-10s %12s %8s %8s %9s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
exit $status
