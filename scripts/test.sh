#!/usr/bin/env bash
# Builds Tessaly with its tests and runs them all.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
shift || true
"$here/scripts/setup.sh" "$build" "$@"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tessaly-runtime.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"

# The print-queue tests need a running cupsd with a CUPS-PDF queue; start one if none runs.
source "$here/scripts/cups-for-tests.sh"
cups_for_tests_start
trap cups_for_tests_stop EXIT

ctest --test-dir "$build" --output-on-failure --timeout 1200 -j 2

# The Debian package built, installed, run and removed (skipped without dpkg or root).
"$here/scripts/package-test.sh" "$build"
