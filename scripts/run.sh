#!/usr/bin/env bash
# Installs what is needed, builds, starts the local development backend in the background and
# then Palvero Hub on an application folder of its own whose preferences select the development
# environment. Without a display it starts under Xvfb. The backend stops when the program ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${PALVERO_BUILD_DIR:-$root/build}"
state="${PALVERO_RUN_DIR:-$build/run}"
server_data="$state/devserver-data"
server_log="$state/devserver.log"
export APPDATA="$state/appdata"

# The development environment of the client is 127.0.0.1:9999 ("isProd" false). Written only
# for a new application folder, so that a switch made on the login screen stays.
prefs="$APPDATA/Palvero Works/Palvero Hub/config/shared_preferences.json"
if [ ! -f "$prefs" ]; then
  mkdir -p "$(dirname "$prefs")"
  printf '{"palvero.isProd":false}' >"$prefs"
fi

mkdir -p "$server_data"
"$build/palvero-devserver" --port 9999 --data "$server_data" >"$server_log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A new data folder is seeded first (password hashing takes a few seconds).
for _ in $(seq 1 300); do
  if grep -q "^demo members:" "$server_log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "palvero-devserver did not start (is port 9999 taken?):" >&2
    cat "$server_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -E "^(palvero-devserver listening|data folder|demo )" "$server_log"
echo "backend log: $server_log"

status=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/palvero-hub" "$@" || status=$?
else
  "$build/palvero-hub" "$@" || status=$?
fi
exit "$status"
