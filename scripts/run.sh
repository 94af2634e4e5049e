#!/usr/bin/env bash
# Installs what is needed, builds, starts the local development backend in the background and
# then Palvero Hub on an application folder of its own whose preferences select the development
# environment. Without a display it starts under Xvfb. The backend stops when the program ends;
# an interrupt or a TERM ends the program through its orderly exit, then the backend.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# The development server signs its offered updates with the repository's test key.
bash "$root/scripts/build.sh" -DPALVERO_UPDATE_TEST_CHANNEL=ON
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

port_taken() { (exec 3<>/dev/tcp/127.0.0.1/9999) 2>/dev/null; }
if port_taken; then
  echo "Port 9999 is taken, so the development backend cannot start. Another scripts/run.sh or a" >&2
  echo "test run (tst_end_to_end) probably holds it: end that first ('ss -ltnp sport = :9999' names" >&2
  echo "the process), then start again." >&2
  exit 1
fi

server_pid=""
app_pid=""
xvfb_pid=""
# Ends whatever is still running, backend last, and waits for each.
stop_all() {
  for pid in "$app_pid" "$server_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
trap stop_all EXIT
# An interrupt or a TERM goes to the program, which then runs its orderly exit; the wait
# below returns when it has ended, and the exit trap stops the backend.
forward() {
  if [ -n "$app_pid" ]; then kill -TERM "$app_pid" 2>/dev/null || true; else exit 130; fi
}
trap forward INT TERM

mkdir -p "$server_data"
"$build/palvero-devserver" --port 9999 --data "$server_data" >"$server_log" 2>&1 &
server_pid=$!

# A new data folder is seeded first (password hashing takes a few seconds).
for _ in $(seq 1 300); do
  if grep -q "^demo members:" "$server_log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "palvero-devserver did not start:" >&2
    cat "$server_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -E "^(palvero-devserver listening|data folder|demo )" "$server_log"
echo "backend log: $server_log"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  display_file="$state/xvfb.display"
  : >"$display_file"
  Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$display_file" 2>"$state/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
  echo "running on the private X display $DISPLAY"
fi

"$build/palvero-hub" "$@" &
app_pid=$!
status=0
# `wait` returns early when a trapped signal arrives; wait again until the program has ended.
while :; do
  if wait "$app_pid"; then status=0; else status=$?; fi
  kill -0 "$app_pid" 2>/dev/null || break
done
exit "$status"
