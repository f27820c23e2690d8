#!/usr/bin/env bash
# Peak resident memory of tfile in the cases that once grew with the input:
#
# 1. One entry with a description of a million continuation lines (203 MB),
#    first with the text listings alone, then with every form on
#    (UTF8_ALLFILES, UTF8_NEWFILES, HTML_DIR, JSON_CATALOGUE, and the site's
#    DOWNLOAD_URL, ATOM_FEED, SITE_SEARCH, PAGE_ROWS). Target: under 64 MB
#    with every form.
# 2. 200,000 lines "INCLUDE 0-65535" on a board of 3 areas, with the text
#    listings alone and with the web site: the site must stay near the
#    listings' peak.
# 3. The listing of 1. packed (ALLFILES_ZIP): read back from the finished
#    listing a block at a time, so it must stay within 4 MB of the text
#    listings' peak; its member is the listing byte for byte.
#
# The peak is the child's maximum resident set as wait4() reports it
# (getrusage of the child), read by /usr/bin/time; the outputs are checked
# to be whole (the JSON parsed, the description's last line in every form).
#
#   bench/memory_benchmark.sh [-t TFILE] [-g GENERATOR] [-d DIR]
#
# Build first: cmake --preset default && cmake --build --preset default
# Needs /usr/bin/time (Debian: apt-get install time), python3 and unzip.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tfile=$root/build/tfile
generator=$root/build/bench/tfile_make_board
base=
while [ $# -gt 0 ]; do
  case $1 in
    -t) tfile=$2; shift 2 ;;
    -g) generator=$2; shift 2 ;;
    -d) base=$2; shift 2 ;;
    *) echo "usage: $0 [-t TFILE] [-g GENERATOR] [-d DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$base" ]; then
  base=$(mktemp -d)
  trap 'rm -rf "$base"' EXIT
fi
limit_kb=$((64 * 1024))
status=0

# Runs tfile in board DIR with the configuration CFG; prints the peak in KB.
peak() {
  local dir=$1 cfg=$2
  (cd "$dir" && set -a && . ./board.env && set +a &&
   /usr/bin/time -f %M -o "$dir/peak" "$tfile" "/C$cfg" /Q >/dev/null 2>"$dir/err") ||
    { echo "tfile failed in $dir:" >&2; cat "$dir/err" >&2; exit 1; }
  cat "$dir/peak"
}

every_form() {
  cat "$1/TFILE.CFG"
  echo 'UTF8_ALLFILES C:\BOARD\ALLFILES.UTF8'
  echo 'UTF8_NEWFILES C:\BOARD\NEWFILES.UTF8'
  echo 'HTML_DIR C:\BOARD\WEB'
  echo 'JSON_CATALOGUE C:\BOARD\FILES.JSON'
  echo 'DOWNLOAD_URL C:\BOARD https://bbs.example/files'
  echo 'ATOM_FEED'
  echo 'SITE_SEARCH'
  echo 'PAGE_ROWS 1000'
}

# 1. The long description, after the first entry of the only area.
long=$base/long
rm -rf "$long"
"$generator" "$long" 1 3 1 >/dev/null
listing=$(cat "$long/board.lists")
python3 - "$listing" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\r\n")
first = next(i for i, line in enumerate(lines) if line[:1].isalnum())
more = [b"+ line %07d " % n + b"x" * 186 for n in range(1000000)]
more[-1] = b"+ THE LAST LINE"
open(path, "wb").write(b"\r\n".join(lines[:first + 1] + more + lines[first + 1:]))
PY
every_form "$long" >"$long/EVERY.CFG"
text_peak=$(peak "$long" TFILE.CFG)
all_peak=$(peak "$long" EVERY.CFG)
board=$long/c/Board
for output in ALLFILES.TXT ALLFILES.UTF8 FILES.JSON web/area-1.html; do
  host=$(find "$board" -maxdepth 2 -ipath "$board/$output" | head -n 1)
  if ! grep -q "THE LAST LINE" "$host"; then echo "$output lacks the last line" >&2; status=1; fi
done
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$(find "$board" -maxdepth 1 -iname files.json)"
printf 'description of %s MB: text listings %6d KB, every form %6d KB\n' \
  "$(( $(stat -c %s "$listing") / 1000000 ))" "$text_peak" "$all_peak"
if [ "$all_peak" -ge "$limit_kb" ]; then echo "every form: over 64 MB" >&2; status=1; fi

# 3. The same listing packed.
{ cat "$long/TFILE.CFG"; echo 'ALLFILES_ZIP C:\BOARD\ALLFILES.ZIP'; } >"$long/ZIP.CFG"
zip_peak=$(peak "$long" ZIP.CFG)
packed=$(find "$board" -maxdepth 1 -iname allfiles.zip)
listed=$(find "$board" -maxdepth 1 -iname allfiles.txt)
if ! unzip -p "$packed" ALLFILES.TXT | cmp -s - "$listed"; then
  echo "the packed listing is not the listing" >&2
  status=1
fi
printf 'listing of %s MB packed: text listings %6d KB, with ALLFILES_ZIP %6d KB\n' \
  "$(( $(stat -c %s "$listed") / 1000000 ))" "$text_peak" "$zip_peak"
if [ "$zip_peak" -ge $((text_peak + 4 * 1024)) ]; then
  echo "the packed listing costs more than 4 MB above the listings" >&2
  status=1
fi

# 2. 200,000 INCLUDE lines.
many=$base/include
rm -rf "$many"
"$generator" --include-lines 200000 "$many" 3 20 1 >/dev/null
{ cat "$many/TFILE.CFG"; echo 'HTML_DIR C:\BOARD\WEB'; } >"$many/SITE.CFG"
text_peak=$(peak "$many" TFILE.CFG)
site_peak=$(peak "$many" SITE.CFG)
printf '200,000 INCLUDE lines: text listings %6d KB, with the site %6d KB\n' \
  "$text_peak" "$site_peak"
if [ "$site_peak" -ge $((text_peak + 8 * 1024)) ]; then
  echo "the site costs more than 8 MB above the listings" >&2
  status=1
fi
exit "$status"
