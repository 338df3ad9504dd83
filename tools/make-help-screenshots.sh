#!/usr/bin/env bash
# Makes the screenshots of the user manual (resources/help/images/*.png) from the real program:
# builds what is needed, then runs tools/make-help-screenshots on a copy of the run directory.
# By default the windows are drawn offscreen; with --xvfb they are drawn on a virtual X display.
# Usage: tools/make-help-screenshots.sh [--xvfb] [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
use_xvfb=no
if [ "${1:-}" = "--xvfb" ]; then use_xvfb=yes; shift; fi
build=${1:-$here/build}

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  "$here/scripts/setup.sh" "$build"
fi
# Everything, so that the run directory is complete (template database, sample pictures).
cmake --build "$build" --parallel 2

images="$here/resources/help/images"
mkdir -p "$images"
tool="$build/tools/make_help_screenshots"
status=0
if [ "$use_xvfb" = yes ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$build/run" "$images" || status=$?
else
  QT_QPA_PLATFORM=offscreen "$tool" "$build/run" "$images" || status=$?
fi
if [ "$status" -ne 0 ]; then
  echo "Some screenshots could not be made (see above); the pages show their captions without them." >&2
fi
echo "Rebuild to put the screenshots into the help file: cmake --build $build --target help_file"
exit "$status"
