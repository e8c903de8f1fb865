#!/usr/bin/env bash
# make install and make install-debug. Without --debug-info: CMake's install of a build under
# PREFIX (staged under DESTDIR when set), then the installed program stripped and checked: the
# install fails, naming the cause, when strip fails or a .debug_* section is left. CMake's own
# --strip is not used because it ignores strip's exit status, so a full disk would leave the
# unstripped program behind an install that reports success. STRIP names another strip program
# (a cross toolchain's), as with other build systems.
# With --debug-info: only that debug information, kept apart as Debian keeps it, in a file named
# by the program's build id under PREFIX/lib/debug/.build-id/. gdb looks there by that id only
# under its debug-file-directory, /usr/lib/debug by default, so with PREFIX=/usr; for another
# prefix, tell gdb before it loads the program: set debug-file-directory
# /usr/lib/debug:PREFIX/lib/debug (gdb -iex '…' kestrum-studio).
set -euo pipefail
mode=program
if [ "${1:-}" = "--debug-info" ]; then
  mode=debug
  shift
fi
build=${1:?usage: install.sh [--debug-info] BUILD_FOLDER PREFIX}
prefix=${2:?usage: install.sh [--debug-info] BUILD_FOLDER PREFIX}
program="$build/kestrum-studio"
[ -x "$program" ] || { echo "install: $program is not built" >&2; exit 1; }

debug_sections() { readelf --section-headers --wide "$1" | awk '$2 ~ /^\.debug_/ { print $2 } $3 ~ /^\.debug_/ { print $3 }'; }

if [ "$mode" = program ]; then
  cmake --install "$build" --prefix "$prefix"
  installed="${DESTDIR:-}$prefix/bin/kestrum-studio"
  [ -f "$installed" ] || { echo "install: FAILED: $installed was not installed" >&2; exit 1; }
  strip_program=${STRIP:-strip}
  echo "-- Stripping: $installed"
  status=0
  message=$("$strip_program" "$installed" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "install: FAILED: $strip_program could not strip $installed (exit status $status)${message:+: $message}" >&2
    echo "install: the installed program still carries its debug information; free room under ${DESTDIR:-$prefix} and install again" >&2
    exit 1
  fi
  left=$(debug_sections "$installed" | tr '\n' ' ')
  if [ -n "$left" ]; then
    echo "install: FAILED: $installed still holds debug sections after $strip_program: $left" >&2
    exit 1
  fi
  exit 0
fi

id=$(readelf --notes "$program" | awk '/Build ID:/ { print $3; exit }')
[ -n "$id" ] || { echo "install-debug: $program carries no build id" >&2; exit 1; }
target="${DESTDIR:-}$prefix/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
mkdir -p "$(dirname "$target")"
objcopy --only-keep-debug --compress-debug-sections=zlib "$program" "$target.part"
chmod 0644 "$target.part"
mv "$target.part" "$target"
echo "-- Installing: $target"
if [ "$prefix" = /usr ]; then
  echo "-- gdb finds it by the program's build id under /usr/lib/debug"
else
  echo "-- gdb looks under /usr/lib/debug only; point it here too:"
  echo "--   gdb -iex 'set debug-file-directory /usr/lib/debug:$prefix/lib/debug' $prefix/bin/kestrum-studio"
fi
