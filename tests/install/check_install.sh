#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a machine.
#
#   tests/install/check_install.sh BUILD_DIR
#
# BUILD_DIR is a configured build tree of this project. The script
# reconfigures it (so that documentation added since is picked up), builds
# the program, installs it into a throwaway prefix, builds the .deb with
# cpack into a throwaway directory, and checks both. It changes nothing
# outside BUILD_DIR and its temporary directory. Exit status 0: all passed.
set -euo pipefail

readonly VERSION_LINE="Tivok File 1.13"
readonly PACKAGE=tfile
readonly VERSION=1.13
readonly SECTION=utils
readonly MAINTAINER="Tivok File developers <maintainers@users.noreply.c-seed-9ab8725b.example>"

fail() {
  echo "check_install: FAIL: $*" >&2
  exit 1
}
ok() { echo "check_install: ok: $*"; }

[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
[[ -f $1/CMakeCache.txt ]] || fail "$1 is not a configured build directory (no CMakeCache.txt)"
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly NIGHTLY_FILES=(README.md crontab tfile-nightly.service tfile-nightly.timer)

# The files an install must hold, relative to its prefix, sorted: the
# documentation keeps the source tree's layout (every docs/*.md, the nightly
# examples), so that the README's relative links resolve.
expected_files() {
  local doc file picture
  {
    echo bin/tfile
    echo share/man/man1/tfile.1.gz
    echo share/doc/tfile/copyright
    echo share/doc/tfile/changelog.gz
    echo share/doc/tfile/README.md
    echo share/doc/tfile/examples/TFILE.CFG
    for doc in "$source_dir"/docs/*.md; do echo "share/doc/tfile/docs/${doc##*/}"; done
    for picture in "$source_dir"/docs/screenshots/*.png; do
      echo "share/doc/tfile/docs/screenshots/${picture##*/}"
    done
    for file in "${NIGHTLY_FILES[@]}"; do echo "share/doc/tfile/examples/nightly/$file"; done
  } | LC_ALL=C sort
}

# check_links DOCDIR: every relative link of the installed README.md
# ("](path)" or "](path#anchor)") names a file that is installed.
check_links() {
  local docdir=$1 target count=0
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -e $docdir/$target ]] || fail "README.md links to $target, which $docdir does not hold"
    count=$((count + 1))
  done < <(grep -o '\]([^)]*)' "$docdir/README.md" | sed 's/^](//; s/)$//')
  ((count > 0)) || fail "found no relative link in $docdir/README.md"
  ok "the $count relative links of the installed README.md resolve"
}

# compare_files ROOT PREFIX: the regular files and links under ROOT must be
# exactly the expected ones under PREFIX ("" or "usr/").
compare_files() {
  local root=$1 prefix=$2
  expected_files | sed "s|^|$prefix|" >"$work/expected.txt"
  (cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$work/actual.txt"
  if ! diff -u "$work/expected.txt" "$work/actual.txt" >"$work/files.diff"; then
    cat "$work/files.diff" >&2
    fail "installed files under $root differ from the expected list (- expected, + installed)"
  fi
}

# check_version BINARY: --version succeeds and its first line is the name
# and version.
check_version() {
  local binary=$1 output status=0
  output=$("$binary" --version 2>&1) || status=$?
  [[ $status -eq 0 ]] || fail "$binary --version exited with status $status: $output"
  [[ ${output%%$'\n'*} == "$VERSION_LINE" ]] ||
    fail "$binary --version printed '${output%%$'\n'*}', expected '$VERSION_LINE'"
}

# ---- build ------------------------------------------------------------------
cmake "$build" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "reconfiguring $build failed"; }
cmake --build "$build" --target tfile >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building tfile in $build failed"; }
ok "built tfile in $build"

# ---- prefix install ----------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
compare_files "$prefix" ""
ok "cmake --install installed exactly: $(paste -sd " " "$work/expected.txt")"

[[ -x $prefix/bin/tfile ]] || fail "$prefix/bin/tfile is not executable"
check_links "$prefix/share/doc/tfile"
for file in "${NIGHTLY_FILES[@]}"; do
  cmp -s "$prefix/share/doc/tfile/examples/nightly/$file" "$source_dir/examples/nightly/$file" ||
    fail "examples/nightly/$file is not installed as it is in the source tree"
done
ok "the nightly examples are installed under share/doc/tfile/examples/nightly"
cmp -s "$prefix/share/doc/tfile/examples/TFILE.CFG" "$source_dir/examples/TFILE.CFG" ||
  fail "examples/TFILE.CFG is not installed as it is in the source tree"
# The installed README is for an installed program: no build tree, CI or
# benchmark paths.
if grep -nE 'build/|\.ci/|bench/|cmake --' "$prefix/share/doc/tfile/README.md" >"$work/paths.txt"; then
  cat "$work/paths.txt" >&2
  fail "the installed README.md speaks of build paths"
fi
ok "the TFILE.CFG template and a README without build paths are installed"

stripped=$work/stripped
cmake --install "$build" --prefix "$stripped" --strip >"$work/install-strip.log" 2>&1 ||
  { cat "$work/install-strip.log" >&2; fail "cmake --install --strip failed"; }
if readelf -S "$stripped/bin/tfile" | grep -Eq '\.(symtab|debug_info)'; then
  fail "cmake --install --strip installed an unstripped bin/tfile"
fi
check_version "$stripped/bin/tfile"
ok "cmake --install --strip installs a stripped bin/tfile"
check_version "$prefix/bin/tfile"
ok "PREFIX/bin/tfile --version prints '$VERSION_LINE'"

gzip -t "$prefix/share/man/man1/tfile.1.gz" || fail "tfile.1.gz is no valid gzip file"
zcat "$prefix/share/man/man1/tfile.1.gz" | cmp -s - "$source_dir/docs/tfile.1" ||
  fail "the installed manual page differs from docs/tfile.1 (stale build?)"
ok "manual page installed compressed"

# ---- manual page -------------------------------------------------------------
groff_output=$(groff -ww -z -man "$source_dir/docs/tfile.1" 2>&1) ||
  fail "groff failed on docs/tfile.1: $groff_output"
[[ -z $groff_output ]] || fail "groff -ww -z -man docs/tfile.1 warned:"$'\n'"$groff_output"
if command -v man >/dev/null; then
  rendered=$(MANWIDTH=80 man -l "$source_dir/docs/tfile.1" 2>&1) ||
    fail "man -l docs/tfile.1 failed: $rendered"
  [[ $rendered == *"tfile [/Cfile] [/Q]"* ]] || fail "man -l docs/tfile.1 shows no synopsis"
fi
installed_page=$work/tfile.1
zcat "$prefix/share/man/man1/tfile.1.gz" >"$installed_page"
groff_output=$(groff -ww -z -man "$installed_page" 2>&1) ||
  fail "groff failed on the installed manual page: $groff_output"
[[ -z $groff_output ]] || fail "groff -ww warned on the installed manual page:"$'\n'"$groff_output"
if command -v man >/dev/null; then
  rendered=$(MANWIDTH=80 man -l "$prefix/share/man/man1/tfile.1.gz" 2>&1) ||
    fail "man -l on the installed page failed: $rendered"
  [[ $rendered == *"EXIT STATUS"* ]] || fail "man -l on the installed page shows no EXIT STATUS"
fi
ok "groff -ww -z -man prints nothing for docs/tfile.1 and the installed page"

# ---- Debian package ----------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
debs=("$work/package/${PACKAGE}_${VERSION}_"*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] ||
  fail "cpack made ${#debs[@]} packages named ${PACKAGE}_${VERSION}_*.deb, expected one"
deb=${debs[0]}
ok "cpack made ${deb##*/}"

dpkg-deb -I "$deb" >"$work/control.txt" || fail "dpkg-deb -I cannot read ${deb##*/}"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == "$PACKAGE" ]] || fail "Package is '$(field Package)', expected '$PACKAGE'"
[[ $(field Version) == "$VERSION" ]] || fail "Version is '$(field Version)', expected '$VERSION'"
[[ $(field Section) == "$SECTION" ]] || fail "Section is '$(field Section)', expected '$SECTION'"
[[ $(field Maintainer) == "$MAINTAINER" ]] ||
  fail "Maintainer is '$(field Maintainer)', expected '$MAINTAINER'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
  fail "Architecture is '$(field Architecture)', expected '$(dpkg --print-architecture)'"
description=$(field Description)
[[ -n ${description%%$'\n'*} && $description == *$'\n'* ]] ||
  fail "Description needs a synopsis and a long description: '$description'"
depends=$(field Depends)
[[ -n $depends ]] || fail "the package names no Depends"
ok "control data: $PACKAGE $VERSION, section $SECTION, Depends: $depends"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x cannot unpack ${deb##*/}"
compare_files "$root" "usr/"
ok "the package holds exactly the expected files under /usr"

# Every shared library that the program needs must come from a package that
# Depends names.
package_of() {
  local path=$1 candidate owner
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    if owner=$(dpkg -S "$candidate" 2>/dev/null); then
      owner=${owner%%: *}
      echo "${owner%%:*}"
      return 0
    fi
  done
  return 1
}
depended_packages=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
needed=$(objdump -p "$root/usr/bin/tfile" | awk '$1 == "NEEDED" { print $2 }')
[[ -n $needed ]] || fail "usr/bin/tfile needs no shared library: cannot check Depends"
resolved=$(ldd "$root/usr/bin/tfile") || fail "ldd cannot resolve the libraries of usr/bin/tfile"
for library in $needed; do
  path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3; exit }' <<<"$resolved")
  [[ -n $path ]] || fail "cannot find $library, which usr/bin/tfile needs"
  owner=$(package_of "$path") || fail "no installed package owns $path ($library)"
  grep -qxF "$owner" <<<"$depended_packages" ||
    fail "usr/bin/tfile needs $library from $owner, which Depends ($depends) does not name"
done
ok "Depends names the package of each library: $(echo $needed)"

if readelf -S "$root/usr/bin/tfile" | grep -Eq '\.(symtab|debug_info)'; then
  fail "usr/bin/tfile in the package is not stripped"
fi
check_version "$root/usr/bin/tfile"
ok "usr/bin/tfile from the package is stripped and --version prints '$VERSION_LINE'"

if command -v lintian >/dev/null; then
  lintian_status=0
  lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
  if [[ -s $work/lintian.txt ]]; then
    echo "check_install: lintian says:"
    sed 's/^/  /' "$work/lintian.txt"
  fi
  if grep -q '^E:' "$work/lintian.txt" || [[ $lintian_status -ne 0 ]]; then
    fail "lintian reports errors on ${deb##*/} (status $lintian_status)"
  fi
  ok "lintian reports no error"
else
  echo "check_install: lintian not installed: package not linted (apt-get install lintian)"
fi

echo "check_install: all checks passed"
