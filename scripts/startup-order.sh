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
    if (object ~ /\/data\/app\.so$/ && name != "" && name !~ /^0x/ && !seen[name]++) print name
  }
' "$work/calls".1 >"$work/called"

# A function's section is .text.<name>, or .text.startup.<name> for what runs before main, and
# its cold part (<name>.cold) sits in .text.unlikely.<name>: it goes with the function, as a
# start that meets an error (no update offered, say) runs it too. Callgrind reports one name of
# an address, but several can share it (a complete-object constructor is an alias of the base
# one; identical functions are folded into one body) and the section bears only one of them:
# every name at the address is taken.
nm --defined-only "$build/data/app.so" >"$work/symbols"
awk '
  BEGIN { split(".text. .text.startup. .text.unlikely.", prefixes, " ") }
  FILENAME == ARGV[1] {
    if (NF == 3) { address[$3] = $1; aliases[$1] = aliases[$1] " " $3 }
    next
  }
  {
    name = $0
    cold = sub(/\.cold$/, "", name)
    count = split(name in address ? aliases[address[name]] : name, names, " ")
    for (i = 1; i <= count; ++i) {
      if (cold) { if (!seen[".text.unlikely." names[i]]++) print ".text.unlikely." names[i]; continue }
      for (p = 1; p <= 3; ++p)
        if (!seen[prefixes[p] names[i]]++) print prefixes[p] names[i]
    }
  }
' "$work/symbols" "$work/called" >"$root/app/startup_order.txt"
echo "$(wc -l <"$root/app/startup_order.txt") sections in app/startup_order.txt"
