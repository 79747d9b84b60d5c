#!/usr/bin/env bash
# Installs what is missing, builds, and shows a demonstration recording.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/korvid-cli info "${1:-build/bin/DEMO/g16a.osd}"
