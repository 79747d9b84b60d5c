#!/usr/bin/env bash
# Installs what is missing, builds in release mode (in build-release/, so the
# development build keeps its settings) and writes the Debian package
# build/korvid_VERSION_amd64.deb. tests/package/check.sh tries it on a clean
# Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKORVID_BUILD_TESTS=OFF -DKORVID_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
rm -f build-release/korvid_*.deb
(cd build-release && cpack -G DEB)
mkdir -p build
rm -f build/korvid_*_amd64.deb
cp build-release/korvid_*_amd64.deb build/
ls build/korvid_*_amd64.deb
