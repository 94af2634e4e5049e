#!/usr/bin/env bash
# Fills tests/fuzz/seeds/ with real replies of the development backend: signs in as the demo
# owner on a fresh data folder and a free port, then stores the body of every listing the
# client reads, the signed update manifest and an error reply among them. Token values are
# blanked before a body is stored. Needs a built palvero-devserver (scripts/build.sh), curl,
# jq and python3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
server="${PALVERO_BUILD_DIR:-$root/build}/palvero-devserver"
seeds="$root/tests/fuzz/seeds"
work="$(mktemp -d)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$server" --port "$port" --data "$work/data" --update-version 9.9.9 \
  --update-signing-key "$root/tests/data/update/test_signing_key.secret" >"$work/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
base="http://127.0.0.1:$port"
for _ in $(seq 50); do curl -s -o /dev/null "$base/api/auth/me" && break; sleep 0.2; done

token="$(curl -s -X POST "$base/api/auth/login" -H 'Content-Type: application/json' \
  -d '{"email":"inhaber@demo.palvero.example","password":"demo-werkstatt"}' | jq -r .token)"
auth=(-H "Authorization: Bearer $token")
company="$(curl -s "${auth[@]}" "$base/api/company/list" | jq -r '(.companies // .)[0] | .company_id // .id')"

# Lists are cut to their first three elements: the shapes matter to the fuzzer, not the length.
store() { # <name> <body file>
  jq -c 'walk(if type == "object" and has("token") then .token = "" elif type == "array" then .[:3] else . end)' \
    "$2" >"$seeds/$1.json" 2>/dev/null || head -c 4096 "$2" >"$seeds/$1.json"
}
rm -f "$seeds"/*.json
# Every listing and single read the client calls without further ids.
paths="$(grep -rhoE '\{"GET", "[a-z/_-]+"' "$root/devserver" | sed -E 's/.*"GET", "//; s/"$//' | sort -u)"
for path in $paths; do
  case "$path" in /*|*/download|*/logo|*/pdf) continue ;; esac
  status="$(curl -s -o "$work/body" -w '%{http_code}' "${auth[@]}" \
    "$base/api/$path?company_id=$company&from=2026-01-01&to=2026-12-31&year=2026")"
  [ -s "$work/body" ] || continue
  # A listing that needs an id it was not given answers an error: one error body is kept below.
  [ "$status" = 200 ] && store "$(echo "$path" | tr '/' '_')" "$work/body"
done
curl -s -o "$work/body" "${auth[@]}" "$base/api/no/such/path" && store error_reply "$work/body"
curl -s -o "$work/body" "$base/download/stable/linux-x64/manifest.json" && store update_manifest "$work/body"
ls "$seeds" | wc -l
