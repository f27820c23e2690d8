#!/usr/bin/env bash
# Times tfile --check against a normal run, and shows that the check stays
# linear when many areas share directories.
#
#   bench/check_benchmark.sh [options]
#     -t PATH   the tfile binary (default: build/tfile)
#     -g PATH   the board generator (default: build/bench/tfile_make_board)
#     -k K      timed runs of each (default 5)
#     -d DIR    make the boards under DIR and keep them (default: a temp dir,
#               removed at the end); a board already there is used again
#     -n AREAS  time the normal run on the shared boards up to AREAS areas
#               (default 10000)
#
# 1. The 200 x 2,500 board of bench/run_benchmark.sh: median time and peak
#    resident memory of `tfile /Q` and of `tfile --check`, and their ratio
#    (targets: at most 1.3 times the run, under 64 MB).
# 2. Boards of 2,500, 5,000 and 10,000 areas whose listing files all lie in
#    one directory and whose downloads all lie in another, 5 entries an area:
#    the check's time per entry must not grow with the number of areas.
#    The normal run is timed once beside it.
#
# Build first: cmake --preset default && cmake --build --preset default
# Needs /usr/bin/time (Debian: apt-get install time) and python3.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tfile=$root/build/tfile
generator=$root/build/bench/tfile_make_board
runs=5
base=
normal_up_to=10000

while [ $# -gt 0 ]; do
  case $1 in
    -t) tfile=$2; shift 2 ;;
    -g) generator=$2; shift 2 ;;
    -k) runs=$2; shift 2 ;;
    -d) base=$2; shift 2 ;;
    -n) normal_up_to=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

for binary in "$tfile" "$generator"; do
  if [ ! -x "$binary" ]; then
    echo "missing $binary: build with 'cmake --preset default && cmake --build --preset default'" >&2
    exit 1
  fi
done
for tool in /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 1; }
done

if [ -z "$base" ]; then
  base=$(mktemp -d "${TMPDIR:-/tmp}/tfile-check-bench.XXXXXX")
  trap 'rm -rf "$base"' EXIT
fi
mkdir -p "$base"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds_of() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

in_board() {  # board directory, command...
  local board=$1 settings
  shift
  mapfile -t settings < "$board/board.env"
  (cd "$board" && env -u TFILE_DIRECTORY_CACHE "${settings[@]}" TZ=UTC "$@")
}

# Median wall time in ns of K runs of a command in a board (after one warm run).
time_runs() {  # board, command...
  local board=$1 times=() start i
  shift
  in_board "$board" "$@" > /dev/null || true
  for ((i = 1; i <= runs; i++)); do
    start=$(now_ns)
    in_board "$board" "$@" > /dev/null || true
    times+=($(($(now_ns) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

peak_rss() {  # board, command...: KB
  local board=$1
  shift
  { in_board "$board" /usr/bin/time -v "$@" 2>&1 > /dev/null || true; } |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }

echo "== 1. the check against a normal run, 200 areas x 2,500 files"
board=$base/board-200x2500-s1
if [ -f "$board/board.env" ]; then
  echo "   (made before; used again)"
else
  "$generator" "$board" 200 2500 1 | sed 's/^/   /'
fi
run_ns=$(time_runs "$board" "$tfile" /Q)
check_ns=$(time_runs "$board" "$tfile" --check)
run_rss=$(peak_rss "$board" "$tfile" /Q)
check_rss=$(peak_rss "$board" "$tfile" --check)
findings=$(in_board "$board" "$tfile" --check | tail -1 || true)
ratio=$(awk -v a="$check_ns" -v b="$run_ns" 'BEGIN { printf "%.2f", a / b }')
echo "   normal run: median $(seconds_of "$run_ns") s, peak RSS $run_rss KB"
echo "   --check:    median $(seconds_of "$check_ns") s, peak RSS $check_rss KB"
echo "   report: $findings"
echo "   ratio $ratio (target at most 1.3): $(verdict "$ratio <= 1.3")"
echo "   check peak RSS $check_rss KB (target under 65536): $(verdict "$check_rss < 65536")"

# N areas, 5 entries each; listing files C:\LISTS\<n>.BBS in one directory,
# downloads in one shared directory C:\FILES\ (a few files unlisted, a few
# entries offline, so the report is not empty).
make_shared_board() {  # directory, areas
  python3 - "$1" "$2" << 'EOF'
import os, sys
root, areas = sys.argv[1], int(sys.argv[2])
lists, files, pb = (os.path.join(root, "c", d) for d in ("lists", "files", "pb"))
for d in (lists, files, pb):
    os.makedirs(d, exist_ok=True)
records = bytearray()
def field(text):
    return text.encode("ascii").ljust(80, b"\0")
for n in range(1, areas + 1):
    records += field(f"Area {n}") + field(f"C:\\LISTS\\{n:05d}.BBS") + field("C:\\FILES\\")
    records += bytes(26)
    lines = []
    for i in range(5):
        name = f"F{n:05d}_{i}.ZIP"
        lines.append(f"{name} File {i} of area {n}")
        if (n * 5 + i) % 97:
            open(os.path.join(files, name.lower()), "wb").close()
    open(os.path.join(lists, f"{n:05d}.bbs"), "wb").write("\r\n".join(lines).encode() + b"\r\n")
for i in range(areas // 100):
    open(os.path.join(files, f"stray{i}.zip"), "wb").close()
open(os.path.join(pb, "filecfg.pro"), "wb").write(records)
open(os.path.join(root, "TFILE.CFG"), "wb").write(
    f"PROBOARD_PATH C:\\PB\r\nALLFILES ALLFILES.TXT\r\nINCLUDE 1-{areas}\r\n".encode())
open(os.path.join(root, "board.env"), "w").write(
    f"TFILE_DRIVE_C={os.path.join(root, 'c')}\nSOURCE_DATE_EPOCH=1798070400\n")
EOF
}

echo "== 2. linearity: areas sharing one listing directory and one download directory"
summary=()
for areas in 2500 5000 10000; do
  board=$base/shared-$areas
  [ -f "$board/board.env" ] || make_shared_board "$board" "$areas"
  entries=$((areas * 5))
  check_ns=$(time_runs "$board" "$tfile" --check)
  check_rss=$(peak_rss "$board" "$tfile" --check)
  per_entry=$(awk -v a="$check_ns" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }')
  findings=$(in_board "$board" "$tfile" --check | tail -1 || true)
  echo "   $areas areas ($entries entries): --check $(seconds_of "$check_ns") s" \
       "($per_entry us an entry), peak RSS $check_rss KB"
  echo "      $findings"
  # The normal run, once, for comparison (-n leaves it out on large boards).
  if [ "$areas" -le "$normal_up_to" ]; then
    start=$(now_ns)
    in_board "$board" "$tfile" /Q > /dev/null
    run_ns=$(($(now_ns) - start))
    echo "      normal run: $(seconds_of "$run_ns") s" \
         "($(awk -v a="$run_ns" -v n="$entries" 'BEGIN { printf "%.2f", a / n / 1000 }') us an entry)"
  fi
  summary+=("$per_entry")
done
change=$(awk -v a="${summary[0]}" -v b="${summary[2]}" 'BEGIN { printf "%.1f", (b - a) / a * 100 }')
echo "   per entry 10,000 vs 2,500 areas: ${change}% (target: within 25%):" \
     "$(verdict "$change < 25")"
