#!/usr/bin/env bash
# Starts the front end's development server at SERVER, waits until it answers, then runs the
# development build's window PROGRAM; the server is stopped when the window ends.
# Usage: scripts/dev.sh PROGRAM SERVER   (SERVER as http://HOST:PORT, the address PROGRAM was built with)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: scripts/dev.sh PROGRAM SERVER}
server=${2:?usage: scripts/dev.sh PROGRAM SERVER}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "make dev needs a display for the development window." >&2
  exit 1
fi
hostport=${server#*://}
host=${hostport%:*}
port=${hostport##*:}
[ "$port" != "$hostport" ] || port=80

# Its own process group, so that stopping it stops npm and Vite beneath it together.
KESTRUM_DEV_SERVER="$server" setsid scripts/ui-node.sh run npm --prefix ui run dev &
vite=$!
trap 'kill -- -"$vite" 2>/dev/null; wait "$vite" 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then break; fi
  kill -0 "$vite" 2>/dev/null || { echo "the development server did not start" >&2; exit 1; }
  sleep 0.1
done
"$program"
