#!/usr/bin/env bash
# Times tfile on synthetic boards against the floor: the least work any
# program must do for these listings, done by standard tools. The floor
# lists every download directory with each file's size and time (find) and
# copies every area listing file into one output file (cat). Both run warm
# (the page cache is filled once first), K times each, alternately; the
# script prints, per board, the medians, their ratio, the time per entry and
# tfile's peak resident memory, and at the end one table of all boards.
#
#   bench/run_benchmark.sh [options]
#     --shapes      the board shapes (the default, with --extras):
#                     200x2500,together   9999x50,together   9999x50
#                     2500x50,together    1x50000
#     --extras      the cases of memory and wildcards:
#                     3x20,include=10000    10,000 lines "INCLUDE 0-65535"
#                     1x50000,wildcards=20000   20,000 "F*.*" entries, each a miss
#     -b SHAPE      a board AREASxFILES[,together][,wildcards=N][,include=N][,zips=P];
#                   may be given more than once (instead of the sets above).
#                   "together": every listing in one directory; else each
#                   listing lies in its area's download directory
#     -k K          timed runs of each (default 5)
#     -s SEED       generator seed (default 1)
#     -d DIR        make the boards under DIR and keep them (default: a temp dir,
#                   removed at the end); a board already there is used again
#     -j N          boards made at the same time (default 4; timing is never parallel)
#     --threads N   run tfile with TFILE_THREADS=N (1: without the read-ahead)
#     --strace      also count system calls (strace -f -c) and directory and
#                   listing opens, per board
#     --every-form  also time, per board, the text listings alone against a run
#                   with every form on (UTF8_ALLFILES, UTF8_NEWFILES, HTML_DIR,
#                   JSON_CATALOGUE, and the site's BOARD_NAME, DOWNLOAD_URL,
#                   ATOM_FEED, SITE_SEARCH, PAGE_ROWS 1000 added to a copy of
#                   TFILE.CFG), alternately:
#                   medians of wall, user and system time, their ratio, peak RSS
#                   (each run after a sync, untimed);
#                   and every form with the site made anew (the old site put
#                   aside before the run, untimed), which leaves out what the
#                   file system takes to free the old site's blocks;
#                   without boards named, on its own shapes:
#                     200x2500,together   2400x10   9999x50
#     --diz         also time, per board, the run with DIZ_DESCRIPTIONS added to a copy
#                   of TFILE.CFG against the run without, alternately; without boards
#                   named, on its own shape (10% of the entries small ZIPs with a
#                   FILE_ID.DIZ, listed without a description):
#                     200x2500,together,zips=10
#     -t PATH       the tfile binary (default: build/tfile)
#     -g PATH       the board generator (default: build/bench/tfile_make_board)
#
# It builds nothing: build first with
#   cmake --preset default && cmake --build --preset default
# Needs /usr/bin/time (Debian: apt-get install time) and, for --strace, strace.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tfile=$root/build/tfile
generator=$root/build/bench/tfile_make_board
shape_set=(200x2500,together 9999x50,together 9999x50 2500x50,together 1x50000)
extra_set=(3x20,include=10000 1x50000,wildcards=20000)
shapes=()
runs=5
seed=1
base=
jobs=4
threads=
trace=0
every_form=0
diz=0

while [ $# -gt 0 ]; do
  case $1 in
    --shapes) shapes+=("${shape_set[@]}"); shift ;;
    --extras) shapes+=("${extra_set[@]}"); shift ;;
    -b) shapes+=("$2"); shift 2 ;;
    -k) runs=$2; shift 2 ;;
    -s) seed=$2; shift 2 ;;
    -d) base=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --strace) trace=1; shift ;;
    -t) tfile=$2; shift 2 ;;
    -g) generator=$2; shift 2 ;;
    --every-form) every_form=1; shift ;;
    --diz) diz=1; shift ;;
    -h|--help) sed -n '2,51p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
every_form_set=(200x2500,together 2400x10 9999x50)
if [ ${#shapes[@]} -eq 0 ] && [ $every_form = 1 ]; then
  shapes=("${every_form_set[@]}")
fi
if [ ${#shapes[@]} -eq 0 ] && [ $diz = 1 ]; then
  shapes=(200x2500,together,zips=10)
fi
[ ${#shapes[@]} -gt 0 ] || shapes=("${shape_set[@]}" "${extra_set[@]}")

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

# Shape AREASxFILES[,together][,wildcards=N][,include=N][,zips=P]: sets areas, files,
# generator_options and include_lines; false for a malformed shape.
parse_shape() {
  local size=${1%%,*} rest part
  generator_options=()
  include_lines=0
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || return 1
  areas=${size%x*}
  files=${size#*x}
  [ "$size" = "$1" ] && return 0
  rest=${1#*,}
  IFS=, read -ra parts <<< "$rest"
  for part in "${parts[@]}"; do
    case $part in
      together) generator_options+=(--lists-together) ;;
      wildcards=[0-9]*) generator_options+=(--wildcards "${part#*=}") ;;
      include=[0-9]*) generator_options+=(--include-lines "${part#*=}"); include_lines=${part#*=} ;;
      zips=[0-9]*) generator_options+=(--zips "${part#*=}") ;;
      *) return 1 ;;
    esac
  done
}

board_of() { echo "$base/board-$(echo "$1" | tr ',=' '-_')-s$seed"; }

for shape in "${shapes[@]}"; do
  if ! parse_shape "$shape"; then
    echo "bad board shape $shape (see --help)" >&2
    exit 2
  fi
done

# Make the boards that are not there yet, a few at a time.
echo "== making boards in $base"
pids=()
for shape in "${shapes[@]}"; do
  board=$(board_of "$shape")
  [ -f "$board/made.txt" ] && continue
  parse_shape "$shape"
  rm -rf "$board"
  log=$base/make.log.$$.${#pids[@]}
  { "$generator" "${generator_options[@]}" "$board" "$areas" "$files" "$seed" > "$log" 2>&1 &&
      cp "$log" "$board/made.txt"; } &
  pids+=($!)
  echo "   $shape"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if [ $status != 0 ]; then
  cat "$base"/make.log.$$.* >&2
  echo "making a board failed" >&2
  exit 1
fi
rm -f "$base"/make.log.$$.*

now_ns() { date +%s%N; }

median() {  # numbers on standard input
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

in_board() {  # board directory, command...: runs it there with the board's environment
  local board=$1 settings
  shift
  mapfile -t settings < "$board/board.env"
  [ -n "$threads" ] && settings+=("TFILE_THREADS=$threads")
  (cd "$board" && env -u TFILE_DIRECTORY_CACHE -u TFILE_THREADS "${settings[@]}" TZ=UTC "$@")
}

run_tfile() {  # board directory, file for the peak resident memory in KB
  in_board "$1" /usr/bin/time -f %M -o "$2" "$tfile" /Q > /dev/null
}

run_floor() {  # board directory
  local dirs lists
  mapfile -t dirs < "$1/board.dirs"
  mapfile -t lists < "$1/board.lists"
  find "${dirs[@]}" -maxdepth 1 -printf '%f %s %T@\n' > /dev/null
  cat "${lists[@]}" > "$1/floor.txt"
}

seconds_of() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# Directory and listing opens and getdents64 calls, from an strace -y log
# (which gives each opened descriptor's path after the result).
count_reads() {  # log file, file of the listing paths
  awk '
    FNR == NR { listing[$0] = 1; next }
    /getdents64\(/ { getdents++ }
    /openat\(/ && match($0, /= [0-9]+<[^>]*>$/) {
      path = substr($0, RSTART, RLENGTH); sub(/^= [0-9]+</, "", path); sub(/>$/, "", path)
      if ($0 ~ /O_DIRECTORY/) { opens[path]++; total++ }
      else if (path in listing) { lists[path]++; listOpens++ }
    }
    END {
      most = 0; for (p in opens) { distinct++; if (opens[p] > most) most = opens[p] }
      mostList = 0; for (p in lists) { distinctLists++; if (lists[p] > mostList) mostList = lists[p] }
      printf "%d getdents64 calls, %d directory opens of %d directories (at most %d of one), " \
             "%d listing opens of %d listings (at most %d of one)\n",
             getdents, total, distinct, most, listOpens, distinctLists, mostList
    }' "$2" "$1"
}

# The calls of the syscalls that matter here, from an strace -c summary.
count_calls() {  # summary file
  awk '$NF ~ /^(getdents64|openat|newfstatat|statx|fstat|read|write|close)$/ {
         printf "%s %s, ", $NF, $4 }
       END { print "" }' "$1" | sed 's/, $//'
}

# A copy of the board's TFILE.CFG with every form on, beside the listings.
write_every_form_config() {  # board directory
  local place
  place=$(awk '/^ALLFILES / { sub(/\r$/, ""); sub(/\\[^\\]*$/, ""); print $2 }' "$1/TFILE.CFG")
  { cat "$1/TFILE.CFG"
    printf '%s\r\n' "UTF8_ALLFILES $place\\ALLFILES.UTF" "UTF8_NEWFILES $place\\NEWFILES.UTF" \
      "HTML_DIR $place\\WEB" "JSON_CATALOGUE $place\\CATALOG.JSON" \
      "BOARD_NAME The benchmark board" "DOWNLOAD_URL C:\\BOARD https://bbs.example/files" \
      "ATOM_FEED" "SITE_SEARCH" "PAGE_ROWS 1000"
  } > "$1/EVERY.CFG"
}

run_timed() {  # board directory, configuration file: prints "wall user sys rss_kb"
  # Untimed: what the run before left to the disk (writeback, the blocks of
  # the outputs it replaced) is done first, so one run does not pay for
  # the other.
  sync
  in_board "$1" /usr/bin/time -f '%e %U %S %M' -o "$1/times" "$tfile" /Q "/C$2" > /dev/null
  tail -1 "$1/times"
}

column_median() { awk -v c="$1" '{ print $c }' | median; }

# Two configurations of a board timed alternately, after one untimed run of
# the second (so that its outputs exist from then on): runs_a and runs_b get
# run_timed's lines.
time_alternately() {  # board directory, configuration A, configuration B
  run_timed "$1" "$3" > /dev/null
  runs_a=()
  runs_b=()
  for ((i = 1; i <= runs; i++)); do
    runs_a+=("$(run_timed "$1" "$2")")
    runs_b+=("$(run_timed "$1" "$3")")
  done
}

every_rows=()
diz_rows=()
rows=()
declare -A per_entry_of
for shape in "${shapes[@]}"; do
  parse_shape "$shape"
  board=$(board_of "$shape")
  # File entries, wildcard ones included, as the generator counted them.
  entries=$(awk -F'[ ,]+' '/^areas/ { print $4 + $13 }' "$board/made.txt")
  echo "== $shape: $areas areas x $files files ($entries entries) in $board"

  # Warm the page cache and the directory entries once for both.
  run_tfile "$board" "$board/rss"
  run_floor "$board"

  tfile_times=()
  floor_times=()
  rss=0
  for ((i = 1; i <= runs; i++)); do
    start=$(now_ns); run_tfile "$board" "$board/rss"; tfile_times+=($(($(now_ns) - start)))
    rss=$(awk -v a="$rss" '{ print ($1 > a) ? $1 : a }' "$board/rss")
    start=$(now_ns); run_floor "$board"; floor_times+=($(($(now_ns) - start)))
  done
  tfile_median=$(printf '%s\n' "${tfile_times[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
  ratio=$(awk -v a="$tfile_median" -v b="$floor_median" 'BEGIN { printf "%.2f", a / b }')
  per_entry=$(awk -v a="$tfile_median" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }')
  floor_per_entry=$(awk -v a="$floor_median" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }')
  # With every area listed many times the floor reads each listing once
  # against tfile's many: no ratio.
  if [ "$include_lines" -gt 1 ]; then
    ratio=-
    per_entry=-
    floor_per_entry=-
  fi
  per_entry_of[$shape]=$per_entry

  echo "   tfile runs (s): $(for t in "${tfile_times[@]}"; do printf '%s ' "$(seconds_of "$t")"; done)"
  echo "   floor runs (s): $(for t in "${floor_times[@]}"; do printf '%s ' "$(seconds_of "$t")"; done)"
  echo "   median: tfile $(seconds_of "$tfile_median") s, floor $(seconds_of "$floor_median") s, ratio $ratio"
  echo "   per entry (us): tfile $per_entry, floor $floor_per_entry"
  echo "   tfile peak resident memory: $rss KB"
  for listing in "$board"/c/Board/ALLFILES.TXT "$board"/c/Board/NEWFILES.TXT; do
    echo "   $(stat -c %s "$listing") bytes, sha256 $(sha256sum < "$listing" | cut -c1-16) $(basename "$listing")"
  done

  if [ $trace = 1 ]; then
    in_board "$board" strace -f -c -o "$board/tfile.calls" "$tfile" /Q > /dev/null
    echo "   strace -c tfile: $(count_calls "$board/tfile.calls")"
    # One log per thread (-ff), so that no call is split across lines.
    rm -f "$board"/tfile.strace.*
    in_board "$board" strace -ff -y --seccomp-bpf -e trace=openat,getdents64 \
      -o "$board/tfile.strace" "$tfile" /Q > /dev/null
    cat "$board"/tfile.strace.* > "$board/tfile.strace"
    rm -f "$board"/tfile.strace.*
    (cd "$board" && strace -f -y --seccomp-bpf -e trace=openat,getdents64 -o "$board/floor.strace" \
       bash -c "$(declare -f run_floor); run_floor ." > /dev/null)
    echo "   strace tfile: $(count_reads "$board/tfile.strace" "$board/board.lists")"
    echo "   strace floor: $(count_reads "$board/floor.strace" "$board/board.lists")"
    rm -f "$board/tfile.strace" "$board/floor.strace"
  fi
  if [ $diz = 1 ]; then
    { cat "$board/TFILE.CFG"; printf 'DIZ_DESCRIPTIONS\r\n'; } > "$board/DIZ.CFG"
    time_alternately "$board" TFILE.CFG DIZ.CFG
    plain_runs=("${runs_a[@]}")
    diz_runs=("${runs_b[@]}")
    plain_wall=$(printf '%s\n' "${plain_runs[@]}" | column_median 1)
    diz_wall=$(printf '%s\n' "${diz_runs[@]}" | column_median 1)
    diz_peak=$(printf '%s\n' "${diz_runs[@]}" | awk '$4 > m { m = $4 } END { print m }')
    diz_ratio=$(awk -v a="$diz_wall" -v b="$plain_wall" 'BEGIN { printf "%.2f", a / b }')
    described=$(grep -c ', packed with a DIZ' "$board"/c/Board/ALLFILES.TXT || true)
    walls() { printf '%s\n' "$@" | awk '{ printf "%s ", $1 }'; }
    echo "   without DIZ_DESCRIPTIONS: wall $plain_wall s (runs: $(walls "${plain_runs[@]}"))"
    echo "   with DIZ_DESCRIPTIONS:    wall $diz_wall s (runs: $(walls "${diz_runs[@]}")), peak" \
         "$diz_peak KB, $described entries described"
    echo "   with / without: $diz_ratio"
    diz_rows+=("$(printf '| %-26s | %7s s | %7s s | %5s | %8s | %8s MB |' "$shape" "$plain_wall" \
      "$diz_wall" "$diz_ratio" "$described" \
      "$(awk -v k="$diz_peak" 'BEGIN { printf "%.1f", k / 1024 }')")")
    diz_verdicts+=("$shape $diz_ratio")
  fi
  if [ $every_form = 1 ]; then
    write_every_form_config "$board"
    time_alternately "$board" TFILE.CFG EVERY.CFG  # the site exists from the first run on
    text_runs=("${runs_a[@]}")
    every_runs=("${runs_b[@]}")
    # The site made anew: the old one put aside before each run, untimed.
    fresh_runs=()
    site=$board/c/Board/WEB
    for ((i = 1; i <= runs; i++)); do
      mv "$site" "$site.aside"
      fresh_runs+=("$(run_timed "$board" EVERY.CFG)")
      rm -rf "$site.aside"
    done
    fresh_wall=$(printf '%s\n' "${fresh_runs[@]}" | column_median 1)
    fresh_ratio=$(awk -v a="$fresh_wall" -v b="$(printf '%s\n' "${text_runs[@]}" | column_median 1)" \
      'BEGIN { printf "%.2f", a / b }')
    medians=()
    for set in text every; do
      declare -n set_runs=${set}_runs
      for column in 1 2 3; do
        medians+=("$(printf '%s\n' "${set_runs[@]}" | column_median $column)")
      done
      medians+=("$(printf '%s\n' "${set_runs[@]}" | awk '$4 > m { m = $4 } END { print m }')")
    done
    every_ratio=$(awk -v a="${medians[4]}" -v b="${medians[0]}" 'BEGIN { printf "%.2f", a / b }')
    echo "   text only:  wall ${medians[0]} s, user ${medians[1]} s, sys ${medians[2]} s, peak ${medians[3]} KB"
    echo "   every form: wall ${medians[4]} s, user ${medians[5]} s, sys ${medians[6]} s, peak ${medians[7]} KB"
    echo "   every form / text only: $every_ratio"
    echo "   every form, the site made anew: wall $fresh_wall s, / text only: $fresh_ratio"
    every_rows+=("$(printf '| %-26s | %7s s | %7s s | %5s | %7s s | %5s | %8s MB | %8s MB |' "$shape" \
      "${medians[0]}" "${medians[4]}" "$every_ratio" "$fresh_wall" "$fresh_ratio" \
      "$(awk -v k="${medians[3]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(awk -v k="${medians[7]}" 'BEGIN { printf "%.1f", k / 1024 }')")")
    every_verdicts+=("$shape $every_ratio ${medians[7]}")
  fi
  rss_mb=$(awk -v k="$rss" 'BEGIN { printf "%.1f MB", k / 1024 }')
  [ "$per_entry" = - ] || per_entry="$per_entry us"
  [ "$floor_per_entry" = - ] || floor_per_entry="$floor_per_entry us"
  rows+=("$(printf '| %-26s | %9s | %9s s | %9s s | %5s | %11s | %11s | %9s |' "$shape" \
    "$(printf "%'d" "$entries" 2>/dev/null || echo "$entries")" "$(seconds_of "$tfile_median")" \
    "$(seconds_of "$floor_median")" "$ratio" "$per_entry" "$floor_per_entry" "$rss_mb")")
  verdicts+=("$shape $ratio $rss")
done

echo "== summary ($runs runs each, medians; $(nproc) cores${threads:+, TFILE_THREADS=$threads})"
printf '| %-26s | %9s | %11s | %11s | %5s | %11s | %11s | %9s |\n' board entries "tfile" \
  "floor" ratio "tfile/entry" "floor/entry" "peak RSS"
printf '|%s|%s:|%s:|%s:|%s:|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..28})" \
  "$(printf -- '-%.0s' {1..10})" "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..12})" \
  "$(printf -- '-%.0s' {1..6})" "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..12})" \
  "$(printf -- '-%.0s' {1..10})"
printf '%s\n' "${rows[@]}"

# A table's rule: the first column's dashes, then the right-aligned ones'.
table_rule() {  # widths
  local width
  printf '|%s|' "$(printf -- '-%.0s' $(seq "$1"))"
  shift
  for width; do printf '%s:|' "$(printf -- '-%.0s' $(seq "$width"))"; done
  echo
}

verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
# Without the read-ahead (one thread) a shape may take up to 1.2 times the
# floor; with it, 200 x 2,500 on 4 cores or more at most 0.6 times.
limit=1.0
[ "$threads" = 1 ] && limit=1.2
for line in "${verdicts[@]}"; do
  set -- $line
  [[ $1 == *include=* || $1 == *wildcards=* ]] || \
    echo "   $1: ratio $2 (target at most $limit): $(verdict "$2 <= $limit")"
  if [ "$1" = 200x2500,together ] && [ "$threads" != 1 ] && [ "$(nproc)" -ge 4 ]; then
    echo "   $1: ratio $2 with the read-ahead (target at most 0.6): $(verdict "$2 <= 0.6")"
  fi
  echo "   $1: peak RSS $3 KB (target under 32768): $(verdict "$3 < 32768")"
done
if [ $every_form = 1 ]; then
  echo "== every form on against the text listings alone ($runs runs each, medians of the wall time)"
  printf '| %-26s | %9s | %9s | %5s | %9s | %5s | %11s | %11s |\n' board "text only" "every form" \
    ratio "site anew" ratio "text peak" "every peak"
  table_rule 28 10 11 6 10 6 12 12
  printf '%s\n' "${every_rows[@]}"
  for line in "${every_verdicts[@]}"; do
    set -- $line
    echo "   $1: every form / text only $2 (target at most 1.6): $(verdict "$2 <= 1.6")"
    echo "   $1: every form peak RSS $3 KB (target under 65536): $(verdict "$3 < 65536")"
  done
fi
if [ $diz = 1 ]; then
  echo "== DIZ_DESCRIPTIONS against the run without ($runs runs each, medians of the wall time)"
  printf '| %-26s | %9s | %9s | %5s | %8s | %11s |\n' board without with ratio described "peak (with)"
  table_rule 28 10 10 6 9 12
  printf '%s\n' "${diz_rows[@]}"
  for line in "${diz_verdicts[@]}"; do
    set -- $line
    echo "   $1: with / without DIZ_DESCRIPTIONS $2 (target at most 2): $(verdict "$2 <= 2")"
  done
fi
small=${per_entry_of[2500x50,together]:-}
large=${per_entry_of[9999x50,together]:-}
if [ -n "$small" ] && [ -n "$large" ]; then
  change=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.1f", (b - a) / a * 100 }')
  echo "   per entry 9999x50 vs 2500x50, listings together: ${change}% (target within 25%):" \
       "$(verdict "$change <= 25 && $change >= -25")"
fi
