#!/usr/bin/env bash
# Writes app/startup_order.txt anew: the functions of app.so that a start runs up to the login
# window, which the link of app.so places side by side at the front of its code, so that the
# login window keeps only those pages of the library resident. Run it after larger changes to
# the start; a stale list still links, it only places less well. It needs valgrind, and port
# 9999 free for the development backend (another network namespace, say):
#   scripts/startup-order.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALVERO_BUILD_DIR:-$root/build}"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
cmake --build "$build" --parallel "${PALVERO_BUILD_JOBS:-2}" --target palvero-hub palvero-devserver >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$build/palvero-devserver" --port 9999 --data "$work/server" --demo-password startup-order >"$work/server.log" 2>&1 &
pids+=($!)
display=":$((RANDOM % 400 + 400))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
config="$work/app/Palvero Works/Palvero Hub/config"
mkdir -p "$config" "$work/runtime"
chmod 700 "$work/runtime"
echo '{"palvero.isProd":false}' >"$config/shared_preferences.json"
for _ in $(seq 60); do grep -q "demo members:" "$work/server.log" && break; sleep 1; done

DISPLAY="$display" QT_QPA_PLATFORM=xcb APPDATA="$work/app" XDG_RUNTIME_DIR="$work/runtime" \
  PALVERO_SINGLE_INSTANCE_PORT=$((RANDOM % 1000 + 43000)) \
  valgrind --tool=callgrind --demangle=no --dump-instr=no --callgrind-out-file="$work/calls" \
  "$build/palvero-hub" >"$work/hub.log" 2>&1 &
hub=$!
pids+=($hub)
for _ in $(seq 240); do
  DISPLAY="$display" xdotool search --onlyvisible --name '^Palvero Hub$' >/dev/null 2>&1 && break
  sleep 1
done
# What the login window does once it is up (the update check, the first paints) belongs to it.
sleep 30
callgrind_control --dump "$hub" >/dev/null 2>&1
sleep 5

# Callgrind names a function once in full and then by its number; "'2" marks a recursion level.
# A function's section is .text.<name>, or .text.startup.<name> for what runs before main; a
# complete-object constructor or destructor (C1, D1) is an alias of the base one's (C2, D2)
# section, and a function's cold part (<name>.cold) sits in .text.unlikely.<name>: it goes with
# the function, as a start that meets an error (no update offered, say) runs it too.
awk '
  function named(text, table,   id) {
    if (match(text, /^\([0-9]+\)/)) {
      id = substr(text, 2, RLENGTH - 2)
      if (length(text) > RLENGTH) table[id] = substr(text, RLENGTH + 2)
      return table[id]
    }
    return text
  }
  /^ob=/ { object = named(substr($0, 4), objects); next }
  /^cob=/ { named(substr($0, 5), objects); next }
  /^cfn=/ { named(substr($0, 5), functions); next }
  /^fn=/ {
    name = named(substr($0, 4), functions)
    sub(/\047[0-9]+$/, "", name)
    if (object !~ /\/data\/app\.so$/ || name == "" || name ~ /^0x/ || seen[name]++) next
    if (name ~ /\.cold$/) { sub(/\.cold$/, "", name); print ".text.unlikely." name; next }
    print ".text." name
    print ".text.startup." name
    print ".text.unlikely." name
    base = name
    if (sub(/C1E/, "C2E", base) || sub(/C1I/, "C2I", base) || sub(/D1E/, "D2E", base)) print ".text." base
  }
' "$work/calls".1 >"$root/app/startup_order.txt"
echo "$(wc -l <"$root/app/startup_order.txt") sections in app/startup_order.txt"
