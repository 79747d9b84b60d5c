#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvid on a demonstration
# recording (or on the recording given as the first argument).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/korvid "${1:-build/bin/DEMO/primary ign MMC Chellendger 6G72.osd}"
