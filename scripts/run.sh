#!/usr/bin/env bash
# Installs what is needed, builds, and starts Palvero Hub (with the local development backend
# once it exists). Without a display it starts under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${PALVERO_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/palvero-hub" "$@"
fi
exec "$build/palvero-hub" "$@"
