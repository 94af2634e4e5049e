#!/usr/bin/env bash
# Runs the unit and widget tests ROUNDS times (default 10) in the sanitizer build, at twice the
# machine's cores side by side and in a random order each round, and lists every test that failed
# with its round. A test that passes alone but fails here depends on timing or on the order of
# work it does not hold itself. Each round's full output stays in <build-san>/soak/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-10}"
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [ROUNDS]" >&2
  exit 2
fi
sanitized="${PALVERO_SANITIZE_BUILD_DIR:-$root/build-san}"
jobs=$((2 * $(nproc)))
walks='tst_end_to_end|tst_walkthrough'

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$sanitized" -G Ninja -DPALVERO_SANITIZE=ON -DPALVERO_UPDATE_TEST_CHANNEL=ON -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
cmake --build "$sanitized" --parallel "$(nproc)" --target unit_tests
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin

logs="$sanitized/soak"
rm -rf "$logs"
mkdir -p "$logs"
failures=()
started=$SECONDS
for ((round = 1; round <= rounds; round++)); do
  log="$logs/round-$round.log"
  round_start=$SECONDS
  status=0
  (cd "$sanitized" && ctest --output-on-failure -j"$jobs" --schedule-random -E "$walks") \
    >"$log" 2>&1 || status=$?
  # ctest lists the failed tests as "<tab> 12 - tst_name (Failed)" after this heading.
  mapfile -t failed < <(sed -n '/^The following tests FAILED:/,$p' "$log" |
    sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) \((.*)\).*$/\1 (\2)/p')
  if [ "$status" -ne 0 ] && [ "${#failed[@]}" -eq 0 ]; then
    failed=("ctest itself (exit status $status)")
  fi
  for test in "${failed[@]}"; do
    failures+=("round $round: $test")
    echo "round $round: $test failed (output in $log)"
  done
  echo "round $round of $rounds: ${#failed[@]} failed, $((SECONDS - round_start)) s"
done

echo "soak: $rounds rounds at $jobs in parallel in $((SECONDS - started)) s"
if [ "${#failures[@]}" -ne 0 ]; then
  echo "soak: ${#failures[@]} failures:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "soak: no test failed"
