#!/usr/bin/env bash
# Window smoke test: under Xvfb and a private session bus, the window opens at 1440 x 900
# titled "KESTRUM Studio" with the page loaded and calling commands; a second start raises it
# and ends with status 0; closing (SIGTERM) ends the first with 0; the page's local storage
# survives a restart; the page has Web Locks and crypto.randomUUID; the page cannot navigate away
# from its origin; the window carries its 32 x 32 icon and the application id and class its
# desktop entry names; it prints the web view's hardware acceleration as the window chose it.
# Its context menu holds nothing over the stage and only the editing entries over a text field;
# Tab past the page's last control comes round to its first. A window start whose data folder
# is held by a process it cannot hand over to (a --serve, or a start without a session bus)
# shows its dialog, writes its line to standard error and ends with status 1. On a 1366 x 768
# screen the window opens inside the screen. Every wait is bounded.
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
last_focus() { grep "^focus " "$KESTRUM_SMOKE_REPORT" | tail -n 1; }
# Presses Tab until the focused control is reported as $1 (a grep pattern), at most $2 times.
tab_to() {
  for _ in $(seq 1 "$2"); do
    last_focus | grep -q "$1" && return 0
    seen=$(grep -c "^focus " "$KESTRUM_SMOKE_REPORT")
    xdotool key --clearmodifiers Tab
    for _ in $(seq 1 15); do [ "$(grep -c "^focus " "$KESTRUM_SMOKE_REPORT")" -gt "$seen" ] && break; sleep 0.1; done
  done
  last_focus | grep -q "$1"
}
# A window start against a held data folder: its dialog (closed with Escape once it is shown),
# its line on standard error and status 1. $1 names the case; the rest is the command.
held_start() {
  label=$1; shift
  : > "$HOME/held.err"
  "$@" 2>"$HOME/held.err" & held=$!
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --pid $held 2>/dev/null | head -n 1)
  [ -n "$dialog" ] || { kill -9 $held 2>/dev/null; fail "$label: no dialog was shown"; }
  xdotool windowfocus --sync "$dialog" key --clearmodifiers Escape
  for _ in $(seq 1 100); do kill -0 $held 2>/dev/null || break; sleep 0.1; done
  kill -0 $held 2>/dev/null && { kill -9 $held; fail "$label: the dialog did not close on Escape"; }
  wait $held; status=$?
  [ "$status" -eq 1 ] || fail "$label: ended with status $status"
  grep -qxF "$held_line" "$HOME/held.err" || fail "$label: standard error lacks its line: $(cat "$HOME/held.err")"
}
held_line="KESTRUM Studio is already running for this data folder. Close it, or use the window or page it opened."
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
# Right-click over the stage: no menu; over a text field (the recipe name): its editing entries.
xdotool mousemove --window "$window" 700 400 click 3
wait_for "^context-menu none$" 50 || fail "a right-click over the stage was not answered with no menu"
xdotool key --clearmodifiers Escape
xdotool windowfocus --sync "$window"
tab_to "^focus button Recipe workspace" 20 || fail "Tab did not reach the recipe tab: $(last_focus)"
xdotool key --clearmodifiers Return
tab_to "^focus input" 20 || fail "Tab did not reach a text field on the recipe tab: $(last_focus)"
sleep 0.6
at=$(grep "^focus-at " "$KESTRUM_SMOKE_REPORT" | tail -n 1)
xdotool mousemove --window "$window" ${at#focus-at } click 3
wait_for "^context-menu Cut Copy Paste Select All$" 50 || fail "a right-click over a text field did not keep its editing entries: $(grep ^context-menu "$KESTRUM_SMOKE_REPORT")"
xdotool key --clearmodifiers Escape
# Shift+Tab from the first control comes round to the last, Tab from there back to the first.
xdotool windowfocus --sync "$window"
tab_to "^focus select Language" 60 || fail "Tab did not come round to the first control: $(last_focus)"
xdotool key --clearmodifiers shift+Tab
sleep 1
last_focus | grep -q "^focus none" && fail "Shift+Tab from the first control left the page"
xdotool key --clearmodifiers Tab
sleep 1
last_focus | grep -q "^focus select Language" || fail "Tab from the last control did not come back to the first: $(last_focus)"
# Without a session bus a second start cannot hand over to the first: the data folder is held.
held_start "a start without a session bus" env -u DBUS_SESSION_BUS_ADDRESS "$PROGRAM"
wait_for "^held $held_line$" 10 || fail "the held start did not report its dialog"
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
# A --serve holds the data folder and has no window to hand over to.
export HOME="$HOME/served-home"
mkdir -p "$HOME"
"$PROGRAM" --serve >"$HOME/serve.out" 2>"$HOME/serve.err" & served=$!
for _ in $(seq 1 100); do grep -q "http://127.0.0.1:" "$HOME/serve.out" && break; sleep 0.1; done
grep -q "http://127.0.0.1:" "$HOME/serve.out" || fail "the served host did not print its address"
held_start "a start beside a --serve" "$PROGRAM"
kill -TERM $served; wait $served
echo "window smoke test passed"
'
# On a screen smaller than the first size the window opens inside it.
small='
fail() { echo "window smoke test FAILED: $*" >&2; cat "$KESTRUM_SMOKE_REPORT" 2>/dev/null; kill -9 $first 2>/dev/null; exit 1; }
"$PROGRAM" 2>"$HOME/small.err" & first=$!
for _ in $(seq 1 300); do grep -q "^loaded " "$KESTRUM_SMOKE_REPORT" 2>/dev/null && break; sleep 0.1; done
grep -q "^loaded kestrum://localhost/ 1366x768 KESTRUM Studio$" "$KESTRUM_SMOKE_REPORT" || fail "unexpected window on 1366 x 768: $(grep ^loaded "$KESTRUM_SMOKE_REPORT")"
window=$(xdotool search --name "^KESTRUM Studio\$" 2>/dev/null | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1366 ] && [ $((Y + HEIGHT)) -le 768 ] ||
  fail "the window at $X,$Y ${WIDTH}x$HEIGHT is not inside the 1366 x 768 screen"
kill -TERM $first; wait $first
echo "window smoke test on 1366 x 768 passed"
'
run_session() {
  size=$1; shift
  timeout 90 xvfb-run -a -s "-screen 0 ${size}x24" dbus-run-session -- bash -c "$1" 2>"$work/session.err"
  status=$?
  if [ $status -ne 0 ]; then
    grep -v "dbus-daemon\|portal\|pw.conf\|SpiRegistry\|RealtimeKit\|PipeWire\|^$" "$work/session.err" | tail -n 40 >&2
    [ $status -eq 124 ] && echo "window smoke test FAILED: timed out after 90 s on ${size}" >&2
    exit 1
  fi
}
run_session 1920x1080 "$inner"
: > "$KESTRUM_SMOKE_REPORT"
HOME="$work/small-home"
mkdir -p "$HOME"
run_session 1366x768 "$small"
