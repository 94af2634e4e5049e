#!/usr/bin/env bash
# The company of real size, first the backend and then the program: starts palvero-devserver on
# a data folder (seeding it with --seed-size large when new; keep the folder, seeding takes long),
# signs in as that company's owner and calls every GET path the backend serves with the company's
# ids, slowest first. Then it drives the real program under a private X server through every
# module's main screens on a copy of that folder (palvero-scale-bench) and prints each screen's
# time to its content and the memory, the longest frames while scrolling and the idle CPU, each
# beside its target. The program's development backend is fixed to port 9999: where that port is
# taken, the tool runs in a network namespace of its own (unshare -rn), or fails saying so.
# Usage: scripts/scale-bench.sh [data-folder] [palvero-scale-bench options]   (not run in CI)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
server="${PALVERO_BUILD_DIR:-$root/build}/palvero-devserver"
data="${1:-${TMPDIR:-/tmp}/palvero-scale-bench}"
shift || true
password="${PALVERO_DEMO_PASSWORD:-demo-werkstatt}"
mkdir -p "$data"
log="$data/server.log"
"$server" --port 0 --data "$data" --seed-size large --demo-password "$password" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
build="${PALVERO_BUILD_DIR:-$root/build}"
until grep -q 'listening on' "$log"; do
  kill -0 "$pid" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 1
done
grep -E '^seeded' "$log" || true
port="$(grep -oE '127\.0\.0\.1:[0-9]+' "$log" | head -1 | cut -d: -f2)"
api="http://127.0.0.1:$port/api"
token="$(curl -s "$api/auth/login" -H 'Content-Type: application/json' \
  -d "{\"email\":\"inhaberin@nordwerk.palvero.example\",\"password\":\"$password\"}" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"
db="$data/devserver.sqlite"
q() { python3 - "$db" "$1" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()
print(row[0] if row else "")
PY
}
company="$(q "SELECT id FROM companies WHERE name = 'Nordwerk Bau GmbH'")"
owner="$(q "SELECT user_id FROM memberships WHERE company_id = '$company' AND role = 'owner'")"
project="$(q "SELECT p.id FROM plantrail_projects p JOIN plantrail_spaces s ON s.id = p.space_id WHERE s.company_id = '$company' AND p.name = 'Projekt 1'")"
space="$(q "SELECT space_id FROM plantrail_projects WHERE id = '$project'")"
task="$(q "SELECT id FROM plantrail_tasks WHERE project_id = '$project' LIMIT 1")"
conversation="$(q "SELECT id FROM messenger_conversations WHERE company_id = '$company' AND title = 'Alle'")"
invoice="$(q "SELECT id FROM accounting_json_documents WHERE collection = 'invoices' AND company_id = '$company' LIMIT 1")"
today="$(date +%F)"; from="$(date -d '-1 year' +%F)"
query="company_id=$company&companyId=$company&user_id=$owner&space_id=$space&project_id=$project&task_id=$task"
query+="&conversation_id=$conversation&invoice_id=$invoice&from=$from&to=$today&as_of=$today&start=$from&end=$today"
query+="&year=$(date +%Y)&month=$(date +%-m)&limit=100"
grep -rhoE '\{"GET", "[a-z0-9/_-]+"' "$root/devserver" | grep -oE '"[a-z0-9/_-]+"$' | tr -d '"' | sort -u |
while read -r path; do
  curl -s -o /dev/null -w "%{time_total} %{http_code} $path\n" -H "Authorization: Bearer $token" "$api/$path?$query"
done | sort -rn | awk '{ printf "%7.1f ms  %s  %s\n", $1 * 1000, $2, $3 }'
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT

echo
cmake --build "$build" --parallel "${PALVERO_BUILD_JOBS:-2}" --target palvero-scale-bench >/dev/null
bench=("$build/tools/scale_bench/palvero-scale-bench" --data "$data" --password "$password" "$@")
if (exec 3<>/dev/tcp/127.0.0.1/9999) 2>/dev/null; then
  echo "port 9999 is taken: the program runs in a network namespace of its own"
  exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "${bench[@]}"
fi
exec "${bench[@]}"
