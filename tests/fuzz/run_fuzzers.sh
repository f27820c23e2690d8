#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz"), replays each target's regression
# inputs once, then fuzzes every target at the same time for SECONDS
# (default 30) on a scratch copy of its seed corpus, so that the inputs it
# finds never land in the repository. Prints each target's closing stats.
# Exits non-zero when any target fails on an input.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS]
#   TFILE_FUZZ_WORK=DIR keeps the work (grown corpora, logs) in DIR.
set -euo pipefail

seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
targets=(fuzz_configuration fuzz_file_area_records fuzz_area_section fuzz_dos_paths fuzz_journal
         fuzz_json_catalogue fuzz_html_site fuzz_diz_reader)

cd "$repo"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin="$repo/build-fuzz/tests/fuzz"

if [[ -n "${TFILE_FUZZ_WORK:-}" ]]; then
  work=$TFILE_FUZZ_WORK
  mkdir -p "$work"
else
  # In memory where there is room: the listings are synced on every input.
  base=${TMPDIR:-/tmp}
  [[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
  work=$(mktemp -d "$base/tfile-fuzz-run.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

failed=0
broken=()  # targets that failed on an input

# Every input that once showed a fault must pass.
for target in "${targets[@]}"; do
  inputs=("$here/regressions/$target"/*)
  [[ -e "${inputs[0]}" ]] || continue
  mkdir -p "$work/$target/tmp"
  if ! (cd "$work/$target" && TMPDIR="$work/$target/tmp" \
        "$bin/$target" -runs=1 "${inputs[@]}" >"$work/$target/regressions.log" 2>&1); then
    echo "$target: a regression input fails again:"
    tail -n 40 "$work/$target/regressions.log"
    broken+=("$target")
    failed=1
  else
    echo "$target: ${#inputs[@]} regression inputs pass"
  fi
done

pids=()
# Interrupted: stop the fuzzers started here (the EXIT trap removes the work).
trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
for target in "${targets[@]}"; do
  dir="$work/$target"
  rm -rf "$dir/artifacts"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -R "$here/corpus/$target/." "$dir/corpus/"
  (cd "$dir" && TMPDIR="$dir/tmp" exec "$bin/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" corpus \
      >"$dir/fuzz.log" 2>&1) &
  pids+=($!)
done

for i in "${!targets[@]}"; do
  target=${targets[$i]}
  dir="$work/$target"
  status=0
  wait "${pids[$i]}" || status=$?
  findings=$(find "$dir/artifacts" -type f | wc -l)
  stats=$(grep -E '^#[0-9]+' "$dir/fuzz.log" | tail -n 1 || true)
  units=$(grep -o 'number_of_executed_units: [0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$' || true)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  echo "$target: ${units:-?} executions in ${seconds}s, corpus $corpus files; $stats"
  if [[ $status -ne 0 || $findings -ne 0 ]]; then
    echo "$target: FAILED (exit $status, $findings artifacts in $dir/artifacts)"
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$dir/fuzz.log" | head -n 20 || true
    broken+=("$target")
    failed=1
  fi
done

bad=$(printf '%s\n' "${broken[@]}" | sort -u | grep -c . || true)
echo "fuzz targets: $(( ${#targets[@]} - bad )) passed, $bad failed"
if [[ $failed -ne 0 && -z "${TFILE_FUZZ_WORK:-}" ]]; then
  # Keep what shows the fault.
  trap - EXIT
  echo "Work kept in $work"
fi
exit "$failed"
