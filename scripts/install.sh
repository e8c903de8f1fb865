#!/usr/bin/env bash
# make install and make install-debug. Without --debug-info: CMake's install of a build under
# PREFIX (staged under DESTDIR when set), the program stripped of its debug information. With
# --debug-info: only that debug information, kept apart as Debian keeps it, in a file named by
# the program's build id under PREFIX/lib/debug/.build-id/, where gdb finds it by that id.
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

if [ "$mode" = program ]; then
  exec cmake --install "$build" --prefix "$prefix" --strip
fi

id=$(readelf --notes "$program" | awk '/Build ID:/ { print $3; exit }')
[ -n "$id" ] || { echo "install-debug: $program carries no build id" >&2; exit 1; }
target="${DESTDIR:-}$prefix/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
mkdir -p "$(dirname "$target")"
objcopy --only-keep-debug --compress-debug-sections=zlib "$program" "$target.part"
chmod 0644 "$target.part"
mv "$target.part" "$target"
echo "-- Installing: $target"
