#!/usr/bin/env bash
# Renders a screen in the light and the dark theme to PNG files, headless.
#   scripts/screenshot.sh <screen|--list> [output dir] [width height] [de|en]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALVERO_BUILD_DIR:-$root/build}"
cmake --build "$build" --target palvero-screenshot >/dev/null
screen="${1:---list}"
out="${2:-$build/screenshots}"
shift $(( $# > 2 ? 2 : $# ))
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/tools/screenshot/palvero-screenshot" "$screen" "$out" "$@"
