#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and UBSan on) in
# build-fuzz and fuzzes each for SECONDS (default 10), starting from its seed
# corpus in fuzz/corpus/<target>/. What a run finds stays in build-fuzz: new
# inputs in fuzz-corpus/<target>/, a crashing input in fuzz-crashes/.
#   fuzz/run.sh 5      # CI
#   make fuzz          # longer runs
# FUZZ_SEED fixes libFuzzer's random seed, so that a short run in CI tries
# the same inputs each time; without it every run tries new ones.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
build=${FUZZ_BUILD:-build-fuzz}
compiler=${FUZZ_CXX:-clang++}
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "fuzz/run.sh: $compiler not found (install the clang and libclang-rt-14-dev packages)" >&2
  exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIBOL_FUZZ=ON -DQUIBOL_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_targets

mkdir -p "$build/fuzz-crashes"
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
    -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 "$corpus" "$seeds"
done
