#!/usr/bin/env bash
# Window smoke test: under Xvfb and a private session bus, the window opens at 1440 x 900
# titled "KESTRUM Studio" with the page loaded and calling commands; a second start raises it
# and ends with status 0; closing (SIGTERM) ends the first with 0; the page's local storage
# survives a restart; the page has Web Locks and crypto.randomUUID; the page cannot navigate away
# from its origin; the window carries its 32 x 32 icon and the application id and class its
# desktop entry names; it prints the web view's hardware acceleration as the window chose it.
# Every wait is bounded.
set -uo pipefail
program=$(realpath "${1:?usage: smoke.sh PATH/TO/kestrum-studio}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" KESTRUM_SMOKE_REPORT="$work/report" PROGRAM="$program"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME DBUS_SESSION_BUS_ADDRESS

inner='
fail() { echo "window smoke test FAILED: $*" >&2; echo "--- report"; cat "$KESTRUM_SMOKE_REPORT" 2>/dev/null;
         echo "--- program stderr (tail)"; tail -n 40 "$HOME/first.err" >&2; kill -9 $first 2>/dev/null; exit 1; }
wait_for() { for _ in $(seq 1 "$2"); do grep -q "$1" "$KESTRUM_SMOKE_REPORT" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
"$PROGRAM" 2>"$HOME/first.err" & first=$!
wait_for "^loaded " 300 || fail "the page did not finish loading within 30 s"
grep -q "^loaded kestrum://localhost/ 1440x900 KESTRUM Studio$" "$KESTRUM_SMOKE_REPORT" || fail "unexpected window: $(grep ^loaded "$KESTRUM_SMOKE_REPORT")"
grep -q "^acceleration " "$KESTRUM_SMOKE_REPORT" || fail "the window did not say which hardware acceleration it chose"
echo "window: $(grep -m 1 "^acceleration " "$KESTRUM_SMOKE_REPORT")"
window=$(xdotool search --name "^KESTRUM Studio\$" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no X window titled KESTRUM Studio"
xprop -id "$window" _NET_WM_ICON | head -n 1 | grep -q "Icon (32 x 32)" || fail "the window has no 32 x 32 icon: $(xprop -id "$window" _NET_WM_ICON | head -n 1)"
xprop -id "$window" _GTK_APPLICATION_ID | grep -q "\"com.kestrum.studio\"" || fail "the window does not carry the application id of its desktop entry"
xprop -id "$window" WM_CLASS | grep -q "\"kestrum-studio\"" || fail "the window class is not the desktop entry'"'"'s StartupWMClass: $(xprop -id "$window" WM_CLASS)"
wait_for "^ipc get_system_status$" 300 || fail "the page did not call get_system_status within 30 s"
wait_for "^storage " 100 || fail "the page did not answer the storage probe within 10 s"
grep -q "^storage null$" "$KESTRUM_SMOKE_REPORT" || fail "the page could not use its local storage"
wait_for "^features " 100 || fail "the page did not answer the feature probe within 10 s"
grep -q "^features locks yes uuid yes" "$KESTRUM_SMOKE_REPORT" || fail "the page lacks Web Locks or crypto.randomUUID: $(grep ^features "$KESTRUM_SMOKE_REPORT")"
wait_for "^uri " 50 || fail "no address reported after the navigation attempt"
grep -q "^uri kestrum://localhost/$" "$KESTRUM_SMOKE_REPORT" || fail "the page navigated away: $(grep ^uri "$KESTRUM_SMOKE_REPORT")"
timeout 20 "$PROGRAM" 2>"$HOME/second.err"; second=$?
[ "$second" -eq 0 ] || fail "the second start ended with status $second"
wait_for "^activated$" 50 || fail "the running window was not raised by the second start"
kill -TERM $first
for _ in $(seq 1 100); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
kill -0 $first 2>/dev/null && fail "the window did not close within 10 s"
wait $first; status=$?
[ "$status" -eq 0 ] || fail "the window ended with status $status"
: > "$KESTRUM_SMOKE_REPORT"
"$PROGRAM" 2>"$HOME/first.err" & first=$!
wait_for "^storage " 300 || fail "the restarted page did not load within 30 s"
grep -q "^storage kept$" "$KESTRUM_SMOKE_REPORT" || fail "local storage was lost across a restart: $(grep ^storage "$KESTRUM_SMOKE_REPORT")"
kill -TERM $first; wait $first
echo "window smoke test passed"
'
timeout 90 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c "$inner" 2>"$work/session.err"
status=$?
if [ $status -ne 0 ]; then
  grep -v "dbus-daemon\|portal\|pw.conf\|SpiRegistry\|RealtimeKit\|PipeWire\|^$" "$work/session.err" | tail -n 40 >&2
  [ $status -eq 124 ] && echo "window smoke test FAILED: timed out after 90 s" >&2
  exit 1
fi
