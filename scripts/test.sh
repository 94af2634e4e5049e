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
# The walk-throughs drive the real program through a private X server, each once.
ctest --output-on-failure -R "$walks"
