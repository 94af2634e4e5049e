#!/usr/bin/env bash
# Measures start-up time, memory and idle CPU of palvero-hub against the development backend,
# beside a bare Qt window, on a private X server, and then the memory after every module once:
#   scripts/figures.sh [--runs 7] [--idle-seconds 30] [--flat-seconds 300] [--shots <dir>]
# The backend takes port 9999: run it where that port is free (another network namespace, say).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALVERO_BUILD_DIR:-$root/build}"
cmake --build "$build" --parallel "${PALVERO_BUILD_JOBS:-2}" --target palvero-figures >/dev/null
exec "$build/tools/figures/palvero-figures" "$@"
