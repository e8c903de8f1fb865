#!/usr/bin/env bash
# Install check: `cmake --install` of a build into a temporary DESTDIR lays out the program in
# bin/, its resource folder (the user manual) as share/kestrum-studio/, the desktop entry named
# by the application id, which desktop-file-validate accepts, and the hicolor icons of 32, 128
# and 256 px; the installed program finds its manual from its own place and opens it.
set -uo pipefail
build=$(realpath "${1:?usage: check.sh BUILD_FOLDER}")
prefix=/opt/kestrum-studio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check FAILED: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
root="$work/root$prefix"

[ -x "$root/bin/kestrum-studio" ] || fail "bin/kestrum-studio is missing"
for page in index.html en.html zh-CN.html manual.css; do
  [ -f "$root/share/kestrum-studio/manual/$page" ] || fail "share/kestrum-studio/manual/$page is missing"
done

entry="$root/share/applications/com.kestrum.studio.desktop"
[ -f "$entry" ] || fail "the desktop entry com.kestrum.studio.desktop is missing"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the desktop entry"
grep -qx "Icon=kestrum-studio" "$entry" || fail "the desktop entry does not name the icon kestrum-studio"
grep -qx "Exec=kestrum-studio" "$entry" || fail "the desktop entry does not start kestrum-studio"

# A PNG's width and height are the two big-endian words after its signature and IHDR header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 32 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/kestrum-studio.png"
  [ -f "$icon" ] || fail "the ${size} px icon is missing"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the ${size} px icon is not a PNG"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size} px icon is $(png_size "$icon")"
done

# The installed program, away from the build, opens the installed manual (a stand-in opener
# records what it was given).
mkdir -p "$work/home" "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$work/opened" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
answer=$(printf '{"id":1,"command":"open_user_manual"}\n' |
  env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" timeout 30 "$root/bin/kestrum-studio" --headless 2>"$work/err")
[ "$answer" = '{"id":1,"ok":null}' ] || { cat "$work/err" >&2; fail "open_user_manual answered $answer"; }
for _ in $(seq 1 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ "$(cat "$work/opened" 2>/dev/null)" = "$root/share/kestrum-studio/manual/index.html" ] ||
  fail "the opener was given '$(cat "$work/opened" 2>/dev/null)'"
echo "install check passed"
