#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${PALVERO_BUILD_DIR:-$root/build}"
cd "$build"
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin
walks='tst_end_to_end|tst_walkthrough'
ctest --output-on-failure -j"$(nproc)" -E "$walks"
# The unit and widget tests once more, built with AddressSanitizer and UBSan in a folder of their
# own; a finding fails its test. Unoptimised: with the sanitizers -O1 took three times as long to
# compile as -O0. The walk-throughs below run on the normal build.
sanitize="${PALVERO_SANITIZE_BUILD_DIR:-$root/build-san}"
cmake -S "$root" -B "$sanitize" -G Ninja -DPALVERO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O0 -DNDEBUG" >/dev/null
cmake --build "$sanitize" --parallel "$(nproc)" --target unit_tests
(cd "$sanitize" && ctest --output-on-failure -j"$(nproc)" -E "$walks")
# The walk-throughs drive the real program through a private X server, each once.
ctest --output-on-failure -R "$walks"
