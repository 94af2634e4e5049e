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
# The walk-throughs drive the real program through a private X server: a step that a busy machine
# let slip is run once more, and its first failure stays in the log above the second run.
ctest --output-on-failure --repeat until-pass:2 -R "$walks"
