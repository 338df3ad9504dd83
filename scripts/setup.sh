#!/usr/bin/env bash
# Installs what Tessaly needs on Debian 12 (only what is missing), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
shift || true

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk fonts-hanazono fontconfig
  libjpeg62-turbo-dev libpng-dev libsqlite3-dev sqlite3 libzip-dev libisal-dev libpugixml-dev libfreexl-dev libchm-dev
  fp-utils cups cups-ipp-utils printer-driver-cups-pdf libcups2-dev
  xvfb xauth imagemagick poppler-utils desktop-file-utils unzip lintian appstream
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev zlib1g-dev python3-openpyxl python3-xlrd gnumeric
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  # cups with its recommends would pull in systemd; nothing here needs them.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TESSALY_BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
# TESSALY_BUILD_TARGET=tessaly builds only the program and its run directory.
cmake --build "$build" --parallel "$(nproc)" ${TESSALY_BUILD_TARGET:+--target "$TESSALY_BUILD_TARGET"}
