#!/usr/bin/env bash
# Configures and builds the release tree, build/release: the named targets, or everything.
# scripts/run.sh and scripts/test.sh share this tree, so both configure it the same way here.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows program's runs under Wine (the windows label) are driven from this tree.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_WERROR=ON \
    -DQUILLMERE_WINDOWS_BUILD_DIR="$PWD/build/windows"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build/release -j "$(nproc)" "${targets[@]}"
