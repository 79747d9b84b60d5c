#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]   (targets: lh5 recording)
# Crashes are left in fuzz/out/<target>/ as crash-* files; add each one to
# tests/data/<target>-crashes/ so the tests keep it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("${@:-lh5 recording}")
read -r -a targets <<<"${targets[*]}"
out=fuzz/out
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
core=(recording/*.cpp view/oscmodel.cpp view/markers.cpp)

for target in "${targets[@]}"; do
  clang++ "${flags[@]}" "fuzz/fuzz_${target}.cpp" "${core[@]}" -o "$out/fuzz_${target}"
  corpus=fuzz/corpus-$target
  mkdir -p "$corpus" "$out/$target"
  case $target in
    lh5) cp -n tests/data/lh5/*.unit "$corpus/" ;;
    recording)
      clang++ -std=c++20 -O1 -I. fuzz/make_seeds.cpp "${core[@]}" -o "$out/make_seeds"
      "$out/make_seeds" "$corpus" ;;
  esac
  crashes=tests/data/${target}-crashes
  [ -d "$crashes" ] && cp -n "$crashes"/* "$corpus/" 2>/dev/null || true
  (cd "$out/$target" && "../fuzz_${target}" -max_total_time="$seconds" -rss_limit_mb=4096 \
      -timeout=20 "../../../$corpus")
done
