#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing.
# With arguments, installs those packages instead (tests/package/check.sh
# names its own tools this way).
set -euo pipefail
packages=(
  build-essential cmake pkg-config dpkg-dev file
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  liblhasa-dev libjpeg62-turbo-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev
  qt6-translations-l10n
  xvfb xauth imagemagick fonts-liberation fonts-dejavu-core
)
if (($#)); then packages=("$@"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
