#!/usr/bin/env bash
# Builds Tessaly if needed and starts it. Without a display it starts the program on a virtual
# display (Xvfb) and saves a screenshot of the main window.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TESSALY_BUILD_TARGET=tessaly "$here/scripts/setup.sh" "$here/build"
program="$here/build/run/tessaly"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

echo "No display found: starting Tessaly on a virtual display (Xvfb :97)."
shot="$here/build/screenshot-main-window.png"
Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$program_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=:97 "$program" &
program_pid=$!
sleep 4
DISPLAY=:97 import -window root -crop 900x700+0+0 "$shot"
echo "Screenshot of the main window: $shot"
echo "The program keeps running on the virtual display; press Ctrl+C to end it."
wait "$program_pid" || true
