#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests headless: the unit and widget
# tests in a build with AddressSanitizer and UBSan, the end-to-end tests against the normal program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# The update tests against the development server need the test channel in both builds.
bash "$root/scripts/build.sh" -DPALVERO_UPDATE_TEST_CHANNEL=ON
build="${PALVERO_BUILD_DIR:-$root/build}"
sanitized="${PALVERO_SANITIZE_BUILD_DIR:-$root/build-san}"
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin
walks='tst_end_to_end|tst_walkthrough'

# The sanitizer build compiles the program's code at -O1 and the tests' own at -O0 (see
# tests/CMakeLists.txt). From a cold compiler cache it takes longer than a two-core machine's whole
# test run may: past its budget it stops, keeps what it compiled in the cache for the next run, and
# this run takes the unit and widget tests in the normal build instead, saying so.
budget="${PALVERO_SANITIZE_BUILD_MINUTES:-15}"
cmake -S "$root" -B "$sanitized" -G Ninja -DPALVERO_SANITIZE=ON -DPALVERO_UPDATE_TEST_CHANNEL=ON -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
# Every part runs even when an earlier one failed, so one failure does not hide the rest; the
# script fails at the end if any did.
failed=()
status=0
timeout "${budget}m" cmake --build "$sanitized" --parallel "$(nproc)" --target unit_tests || status=$?
if [ "$status" -eq 0 ]; then
  (cd "$sanitized" && ctest --output-on-failure -j"$(nproc)" -E "$walks") ||
    failed+=("the unit and widget tests (sanitizer build)")
elif [ "$status" -eq 124 ]; then
  echo "The sanitizer build did not finish within ${budget} minutes: the unit and widget tests" \
    "run in the normal build this time, without the sanitizers." >&2
  (cd "$build" && ctest --output-on-failure -j"$(nproc)" -E "$walks") ||
    failed+=("the unit and widget tests (normal build)")
else
  echo "The sanitizer build failed (exit status $status): its unit and widget tests did not run." >&2
  failed+=("the sanitizer build")
fi

# The walk-throughs drive the real program through a private X server, each once.
(cd "$build" && ctest --output-on-failure -R "$walks") || failed+=("the end-to-end tests")

if [ "${#failed[@]}" -ne 0 ]; then
  printf 'Failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
