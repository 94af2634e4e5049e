#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${PALVERO_BUILD_DIR:-$root/build}"
cd "$build"
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin
ctest --output-on-failure -j"$(nproc)"
