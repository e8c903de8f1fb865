#!/usr/bin/env bash
# Install check: make install's script stages a build into a temporary DESTDIR. The program is
# installed stripped (no .debug_* section), starts and answers its status; its resource folder
# (the user manual) is share/kestrum-studio/; the desktop entry and the AppStream record, both
# named by the application id, carry the package record and pass desktop-file-validate and
# appstreamcli validate without an error or a warning; the hicolor icons are 32, 128 and 256 px;
# the installed program finds its manual from its own place and opens it. make install-debug's
# step lays the debug information apart, named by the program's build id. An install whose strip
# fails, or leaves debug sections, fails and says so.
set -uo pipefail
build=$(realpath "${1:?usage: check.sh BUILD_FOLDER}")
repo=$(realpath "$(dirname "$0")/../../..")
prefix=/opt/kestrum-studio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check FAILED: $*" >&2; exit 1; }

DESTDIR="$work/root" "$repo/scripts/install.sh" "$build" "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "the install failed"; }
root="$work/root$prefix"
program="$root/bin/kestrum-studio"

[ -x "$program" ] || fail "bin/kestrum-studio is missing"
sections=$(readelf --section-headers --wide "$program" | awk '$2 ~ /^\.debug_/ || $3 ~ /^\.debug_/' )
[ -z "$sections" ] || fail "the installed program carries debug information:\n$sections"
[ ! -e "$root/lib/debug" ] || fail "the default install carries lib/debug"
echo "installed program: $(stat -c %s "$program") bytes ($(du -h "$program" | cut -f1)); the build's: $(stat -c %s "$build/kestrum-studio") bytes"
for page in index.html en.html zh-CN.html manual.css; do
  [ -f "$root/share/kestrum-studio/manual/$page" ] || fail "share/kestrum-studio/manual/$page is missing"
done

# The package record, as the build holds it.
name="KESTRUM Studio" version="1.0.4" authors="KESTRUM" description="Cross-platform visual inspection studio"

entry="$root/share/applications/com.kestrum.studio.desktop"
[ -f "$entry" ] || fail "the desktop entry com.kestrum.studio.desktop is missing"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the desktop entry"
for line in "Name=$name" "Comment=$description" "Icon=kestrum-studio" "Exec=kestrum-studio"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks the line $line"
done

metainfo="$root/share/metainfo/com.kestrum.studio.metainfo.xml"
[ -f "$metainfo" ] || fail "the AppStream record share/metainfo/com.kestrum.studio.metainfo.xml is missing"
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1)
status=$?
echo "appstreamcli validate --no-net: $validation"
[ $status -eq 0 ] || fail "appstreamcli validate refused the AppStream record (status $status)"
! grep -qE '^[[:space:]]*[EW]: ' <<<"$validation" || fail "appstreamcli validate reported an error or a warning"
for element in "<id>com.kestrum.studio</id>" "<name>$name</name>" "<summary>$description</summary>" \
               "<developer_name>$authors</developer_name>" \
               "<launchable type=\"desktop-id\">com.kestrum.studio.desktop</launchable>" "<release version=\"$version\""; do
  grep -qF "$element" "$metainfo" || fail "the AppStream record lacks $element"
done

# A PNG's width and height are the two big-endian words after its signature and IHDR header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 32 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/kestrum-studio.png"
  [ -f "$icon" ] || fail "the ${size} px icon is missing"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the ${size} px icon is not a PNG"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size} px icon is $(png_size "$icon")"
done

# The installed program, away from the build, starts, reports its version and opens the
# installed manual (a stand-in opener records what it was given).
mkdir -p "$work/home" "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$work/opened" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
answer=$(printf '{"id":1,"command":"get_system_status"}\n{"id":2,"command":"open_user_manual"}\n' |
  env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" timeout 30 "$program" --headless 2>"$work/err")
grep -qF "{\"id\":1,\"ok\":{\"appVersion\":\"$version\"," <<<"$answer" || { cat "$work/err" >&2; fail "the status answered $answer"; }
grep -qxF '{"id":2,"ok":null}' <<<"$answer" || { cat "$work/err" >&2; fail "open_user_manual answered $answer"; }
for _ in $(seq 1 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ "$(cat "$work/opened" 2>/dev/null)" = "$root/share/kestrum-studio/manual/index.html" ] ||
  fail "the opener was given '$(cat "$work/opened" 2>/dev/null)'"

# The debug information apart: one file named by the installed program's build id, holding the
# sections the program was stripped of.
DESTDIR="$work/root" "$repo/scripts/install.sh" --debug-info "$build" "$prefix" >>"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "the debug information install failed"; }
id=$(readelf --notes "$program" | awk '/Build ID:/ { print $3; exit }')
[ -n "$id" ] || fail "the installed program carries no build id"
debug="$root/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
[ -f "$debug" ] || fail "the debug information is not at lib/debug/.build-id/${id:0:2}/${id:2}.debug"
readelf --section-headers --wide "$debug" 2>/dev/null | grep -qE '\.debug_info' || fail "$debug holds no .debug_info"
echo "debug information apart: $(du -h "$debug" | cut -f1) at lib/debug/.build-id/${id:0:2}/${id:2}.debug"

# An install that cannot strip fails, naming the cause, and never reports success with the
# unstripped program. First as a user meets it: a DESTDIR with room for the program as built but
# not for the stripped copy strip writes beside it (a tmpfs in a mount namespace of its own,
# where this user may make one; else strip under a file-size limit, which fails its write the
# same way). Then a strip that reports success but leaves the debug sections.
install=("$repo/scripts/install.sh" "$build" "$prefix")
expect_failed_install() {  # CASE EXPECTED_TEXT COMMAND...: the command runs the install
  local case=$1 expected=$2
  shift 2
  local status=0
  "$@" >"$work/failed.log" 2>&1 || status=$?
  echo "install with $case: exit status $status: $(grep -F 'install: FAILED' "$work/failed.log" | head -n 1)"
  [ "$status" -ne 0 ] || { cat "$work/failed.log" >&2; fail "the install with $case reported success"; }
  grep -qF "$expected" "$work/failed.log" || { cat "$work/failed.log" >&2; fail "the install with $case did not say '$expected'"; }
}
rest=$(( $(du -s --block-size=1 "$work/root" | cut -f1) - $(du -s --block-size=1 "$program" | cut -f1) - $(du -s --block-size=1 "$root/lib/debug" | cut -f1) ))
room=$(( $(stat -c %s "$build/kestrum-studio") + rest + $(stat -c %s "$program") / 2 ))
small="$work/small"
mkdir -p "$small"
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  # The namespace ends with the command, and the tmpfs with it.
  expect_failed_install "a DESTDIR with $room bytes of room" "could not strip" \
    unshare -m bash -c 'mount -t tmpfs -o size="$1" tmpfs "$2" && DESTDIR="$2" "${@:3}"' _ "$room" "$small" "${install[@]}"
else
  printf '#!/bin/sh\nulimit -f %s\nexec strip "$@"\n' $(( $(stat -c %s "$program") / 1024 / 2 )) > "$work/bin/limited-strip"
  chmod +x "$work/bin/limited-strip"
  expect_failed_install "a strip that cannot write its copy" "could not strip" \
    env STRIP="$work/bin/limited-strip" DESTDIR="$small" "${install[@]}"
fi
rm -rf "$small"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/idle-strip"
chmod +x "$work/bin/idle-strip"
expect_failed_install "a strip that leaves the debug sections" "still holds debug sections" \
  env STRIP="$work/bin/idle-strip" DESTDIR="$work/idle" "${install[@]}"
rm -rf "$work/idle"
echo "install check passed"
