#!/usr/bin/env bash
# Times tfile on a board behind a slow share: a FUSE passthrough
# (tfile_latency_fs) that waits a fixed time in every operation, as a
# network share does. Two kinds of share: one that answers every look-up
# and stat as an operation of its own, and one whose directory listings
# carry the attributes (as NFS and SMB do), so that only the opens and
# reads of files remain. Each run is against a freshly mounted share; the
# script prints, per kind and number of threads, the wall time, the
# operations the share saw, and the ideal (operations x latency / requests
# in flight) with the ratio to it. The share costs something of its own
# besides the wait (FUSE's round trips, on the cores the run shares): the
# same run at no latency is timed too, and a second ratio takes it in
# (wall / (ideal + the run at no latency)).
#
#   bench/run_latency_benchmark.sh [options]
#     -b SHAPE       the board, AREASxFILES[,together] (default 2000x25)
#     --latency-us N the wait of each operation (default 500)
#     --threads "L"  the TFILE_THREADS values to run, "default" for none
#                    (default: "1 16 default"; 1 takes about a minute)
#     -d DIR         make the board under DIR and keep it (default: a temp dir)
#     -t PATH        the tfile binary (default: build/tfile)
#     -g PATH        the board generator (default: build/bench/tfile_make_board)
#     -f PATH        the file system (default: build/bench/tfile_latency_fs)
#
# Builds nothing: build first with
#   cmake --preset default && cmake --build build --target tfile tfile_make_board tfile_latency_fs
# Needs fuse3 (Debian: apt-get install fuse3 libfuse3-dev) and /dev/fuse.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tfile=$root/build/tfile
generator=$root/build/bench/tfile_make_board
latency_fs=$root/build/bench/tfile_latency_fs
shape=2000x25
latency=500
thread_list="1 16 default"
base=

while [ $# -gt 0 ]; do
  case $1 in
    -b) shape=$2; shift 2 ;;
    --latency-us) latency=$2; shift 2 ;;
    --threads) thread_list=$2; shift 2 ;;
    -d) base=$2; shift 2 ;;
    -t) tfile=$2; shift 2 ;;
    -g) generator=$2; shift 2 ;;
    -f) latency_fs=$2; shift 2 ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
for binary in "$tfile" "$generator" "$latency_fs"; do
  if [ ! -x "$binary" ]; then
    echo "missing $binary (see --help)" >&2
    exit 1
  fi
done

if [ -z "$base" ]; then
  base=$(mktemp -d "${TMPDIR:-/tmp}/tfile-latency.XXXXXX")
  cleanup_base=1
else
  cleanup_base=0
fi
mount=$base/share
mkdir -p "$mount"
cleanup() {
  fusermount3 -u "$mount" 2> /dev/null || true
  [ $cleanup_base = 1 ] && rm -rf "$base"
}
trap cleanup EXIT

size=${shape%%,*}
areas=${size%x*}
files=${size#*x}
options=()
[[ $shape == *,together* ]] && options+=(--lists-together)
board=$base/board-$(echo "$shape" | tr ',' '-')
if [ ! -f "$board/made.txt" ]; then
  rm -rf "$board"
  "$generator" "${options[@]}" "$board" "$areas" "$files" 1 > "$base/made.log"
  cp "$base/made.log" "$board/made.txt"
fi
epoch=$(awk -F= '/^SOURCE_DATE_EPOCH=/ { print $2 }' "$board/board.env")

mount_share() {  # kind [latency]
  local extra=()
  [ "$1" = attributes ] && extra+=(--attributes-with-listing)
  "$latency_fs" --latency-us "${2:-$latency}" "${extra[@]}" "$board/c" "$mount" -o max_threads=128
}

run_board() {  # threads: runs tfile on the mounted share
  local environment=(TFILE_DRIVE_C="$mount" SOURCE_DATE_EPOCH="$epoch" TZ=UTC)
  [ "$1" != default ] && environment+=(TFILE_THREADS="$1")
  (cd "$board" && env -u TFILE_THREADS "${environment[@]}" "$tfile" /Q > /dev/null)
}

operations() { head -1 "$mount/.operations"; }

echo "== $shape ($areas areas x $files files), $latency us per operation, $(nproc) cores"
rows=()
for kind in plain attributes; do
  for threads in $thread_list; do
    mount_share "$kind" 0
    start=$(date +%s%N)
    run_board "$threads"
    bare=$(( $(date +%s%N) - start ))
    fusermount3 -u "$mount"
    mount_share "$kind"
    before=$(operations)
    in_flight=64  # the most the read-ahead keeps in flight on a slow share
    [ "$threads" != default ] && in_flight=$threads
    start=$(date +%s%N)
    run_board "$threads"
    wall=$(( $(date +%s%N) - start ))
    done_ops=$(( $(operations) - before ))
    fusermount3 -u "$mount"
    row=$(awk -v w="$wall" -v b="$bare" -v n="$done_ops" -v l="$latency" -v f="$in_flight" -v k="$kind" -v t="$threads" '
      BEGIN { ideal = n * l / 1e6 / f; printf "| %-10s | %7s | %8.2f s | %9d | %8.2f s | %5.2f | %8.2f s | %5.2f |", k, t, w / 1e9, n, ideal, w / 1e9 / ideal, b / 1e9, w / 1e9 / (ideal + b / 1e9) }')
    echo "$row"
    rows+=("$row")
  done
done
echo "== summary: ideal = operations x latency / requests in flight (64 at the default);"
echo "   at 0 us: the same run on the share without the wait; the last ratio is wall / (ideal + it)"
printf '| %-10s | %7s | %10s | %9s | %10s | %5s | %10s | %5s |\n' share threads wall operations ideal \
  ratio "at 0 us" "ratio"
printf '|%s|%s:|%s:|%s:|%s:|%s:|%s:|%s:|\n' "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..8})" \
  "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..10})" "$(printf -- '-%.0s' {1..11})" \
  "$(printf -- '-%.0s' {1..6})" "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..6})"
printf '%s\n' "${rows[@]}"
for row in "${rows[@]}"; do
  ratio=$(echo "$row" | awk -F'|' '{ gsub(/ /, "", $7); print $7 }')
  with_bare=$(echo "$row" | awk -F'|' '{ gsub(/ /, "", $9); print $9 }')
  echo "   $(echo "$row" | awk -F'|' '{ gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3); print $2 ", threads " $3 }'):" \
       "ratio $ratio (target at most 1.5): $(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "ok" : "MISSED" }')," \
       "with the share's own cost $with_bare"
done
