#!/usr/bin/env bash
# Builds the Debian package build/package/tessaly_<version>_<arch>.deb from the build tree: the
# program under /usr (its run directory in /usr/lib/tessaly), its dependencies found by
# dpkg-shlibdeps, the desktop entry with the design files' MIME type, the icon and the AppStream
# metainfo. Usage: scripts/package.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TESSALY_BUILD_TYPE:-RelWithDebInfo}"
fi
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/package/tessaly_*.deb
(cd "$build" && cpack --config CPackConfig.cmake -G DEB >/dev/null)
ls "$build"/package/tessaly_*.deb
