#!/usr/bin/env bash
# Times tfile on a synthetic board against the floor: the least work any
# program must do for these listings, done by standard tools. The floor
# lists every download directory with each file's size and time (find) and
# copies every area listing file into one output file (cat). Both run warm
# (the page cache is filled once first), K times each, alternately; the
# script prints the medians, their ratio, the time per entry and tfile's
# peak resident memory.
#
#   bench/run_benchmark.sh [options]
#     -t PATH       the tfile binary (default: build/tfile)
#     -g PATH       the board generator (default: build/bench/tfile_make_board)
#     -b AREASxFILES  board shape; may be given more than once (default 200x2500)
#     --linearity   the shapes 20x2500, 200x2500 and 1x50000, compared per entry
#     -k K          timed runs of each (default 5)
#     -s SEED       generator seed (default 1)
#     -d DIR        make the boards under DIR and keep them (default: a temp dir,
#                   removed at the end); a board already there is used again
#     --strace      also count directory opens and getdents64 calls (strace)
#
# It builds nothing: build first with
#   cmake --preset default && cmake --build --preset default
# Needs /usr/bin/time (Debian: apt-get install time) and, for --strace, strace.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tfile=$root/build/tfile
generator=$root/build/bench/tfile_make_board
shapes=()
runs=5
seed=1
base=
trace=0

while [ $# -gt 0 ]; do
  case $1 in
    -t) tfile=$2; shift 2 ;;
    -g) generator=$2; shift 2 ;;
    -b) shapes+=("$2"); shift 2 ;;
    --linearity) shapes+=(20x2500 200x2500 1x50000); shift ;;
    -k) runs=$2; shift 2 ;;
    -s) seed=$2; shift 2 ;;
    -d) base=$2; shift 2 ;;
    --strace) trace=1; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ ${#shapes[@]} -gt 0 ] || shapes=(200x2500)

for binary in "$tfile" "$generator"; do
  if [ ! -x "$binary" ]; then
    echo "missing $binary: build with 'cmake --preset default && cmake --build --preset default'," >&2
    echo "or name the binaries with -t and -g" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing; on Debian: apt-get install time" >&2
  exit 1
fi
if [ $trace = 1 ] && ! command -v strace > /dev/null; then
  echo "strace is missing; on Debian: apt-get install strace" >&2
  exit 1
fi

if [ -z "$base" ]; then
  base=$(mktemp -d "${TMPDIR:-/tmp}/tfile-bench.XXXXXX")
  trap 'rm -rf "$base"' EXIT
fi
mkdir -p "$base"

now_ns() { date +%s%N; }

median() {  # numbers on standard input
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

in_board() {  # board directory, command...: runs it there with the board's environment
  local board=$1 settings
  shift
  mapfile -t settings < "$board/board.env"
  (cd "$board" && env -u TFILE_DIRECTORY_CACHE "${settings[@]}" TZ=UTC "$@")
}

run_tfile() {  # board directory
  in_board "$1" "$tfile" /Q > /dev/null
}

run_floor() {  # board directory
  local dirs lists
  mapfile -t dirs < "$1/board.dirs"
  mapfile -t lists < "$1/board.lists"
  find "${dirs[@]}" -maxdepth 1 -printf '%f %s %T@\n' > /dev/null
  cat "${lists[@]}" > "$1/floor.txt"
}

seconds_of() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# Directory opens and getdents64 calls of one command, from an strace log.
count_reads() {  # log file
  awk '
    /getdents64\(/ { getdents++ }
    /openat\(.*O_DIRECTORY/ { split($0, part, "\""); opens[part[2]]++; total++ }
    END {
      most = 0; for (p in opens) { distinct++; if (opens[p] > most) most = opens[p] }
      printf "%d getdents64 calls, %d directory opens of %d directories, at most %d of one\n",
             getdents, total, distinct, most
    }' "$1"
}

summary=()
for shape in "${shapes[@]}"; do
  areas=${shape%x*}
  files=${shape#*x}
  entries=$((areas * files))
  board=$base/board-${areas}x${files}-s$seed
  echo "== board of $areas areas x $files files ($entries entries) in $board"
  if [ -f "$board/board.env" ]; then
    echo "   (made before; used again)"
  else
    "$generator" "$board" "$areas" "$files" "$seed" | sed 's/^/   /'
  fi

  # Warm the page cache and the directory entries once for both.
  run_tfile "$board"
  run_floor "$board"

  tfile_times=()
  floor_times=()
  for ((i = 1; i <= runs; i++)); do
    start=$(now_ns); run_tfile "$board"; tfile_times+=($(($(now_ns) - start)))
    start=$(now_ns); run_floor "$board"; floor_times+=($(($(now_ns) - start)))
  done
  tfile_median=$(printf '%s\n' "${tfile_times[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
  ratio=$(awk -v a="$tfile_median" -v b="$floor_median" 'BEGIN { printf "%.2f", a / b }')
  per_entry=$(awk -v a="$tfile_median" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }')
  floor_per_entry=$(awk -v a="$floor_median" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }')

  rss=$(in_board "$board" /usr/bin/time -v "$tfile" /Q 2>&1 > /dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')

  echo "   tfile runs (s): $(for t in "${tfile_times[@]}"; do printf '%s ' "$(seconds_of "$t")"; done)"
  echo "   floor runs (s): $(for t in "${floor_times[@]}"; do printf '%s ' "$(seconds_of "$t")"; done)"
  echo "   median: tfile $(seconds_of "$tfile_median") s, floor $(seconds_of "$floor_median") s, ratio $ratio"
  echo "   per entry: tfile $per_entry us, floor $floor_per_entry us"
  echo "   tfile peak resident memory: $rss KB"
  stat -c '   %s bytes %n' "$board"/c/Board/ALLFILES.TXT "$board"/c/Board/NEWFILES.TXT

  if [ $trace = 1 ]; then
    in_board "$board" strace -f --seccomp-bpf -e trace=openat,getdents64 -o "$board/tfile.strace" "$tfile" /Q \
      > /dev/null
    (cd "$board" && strace -f --seccomp-bpf -e trace=openat,getdents64 -o "$board/floor.strace" \
       bash -c "$(declare -f run_floor); run_floor ." > /dev/null)
    echo "   strace tfile: $(count_reads "$board/tfile.strace")"
    echo "   strace floor: $(count_reads "$board/floor.strace")"
  fi
  summary+=("$shape $per_entry $floor_per_entry $ratio $rss")
done

echo "== summary"
printf '   %-10s %20s %20s %8s %12s\n' board "tfile us per entry" "floor us per entry" ratio \
  "peak RSS KB"
for line in "${summary[@]}"; do
  printf '   %-10s %20s %20s %8s %12s\n' $line
done

per_entry_of() {  # shape, field (2 tfile, 3 floor)
  local want=$1 field=$2 line
  for line in "${summary[@]}"; do
    set -- $line
    if [ "$1" = "$want" ]; then echo "${!field}"; return; fi
  done
}
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
for line in "${summary[@]}"; do
  set -- $line
  if [ "$1" = 200x2500 ]; then
    echo "   200x2500: ratio $4 (target at most 1.5): $(verdict "$4 <= 1.5")"
    echo "   200x2500: peak RSS $5 KB (target under 32768): $(verdict "$5 < 32768")"
  fi
done
small=$(per_entry_of 20x2500 2); large=$(per_entry_of 200x2500 2); single=$(per_entry_of 1x50000 2)
if [ -n "$small" ] && [ -n "$large" ]; then
  change=$(awk -v a="$small" -v b="$large" 'BEGIN { d = (b - a) / a * 100; printf "%.1f", d }')
  echo "   per entry 200x2500 vs 20x2500: ${change}% (target within 20%):" \
       "$(verdict "$change < 20 && $change > -20")"
fi
if [ -n "$small" ] && [ -n "$single" ]; then
  echo "   per entry 1x50000 $single us vs 20x2500 $small us (target no more):" \
       "$(verdict "$single <= $small")"
  echo "   (the floor on the same boards: $(per_entry_of 1x50000 3) us vs $(per_entry_of 20x2500 3) us)"
fi
