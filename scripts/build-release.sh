#!/usr/bin/env bash
# Configures and builds the release tree, build/release: the named targets, or everything.
# scripts/run.sh and scripts/test.sh share this tree, so both configure it the same way here. The
# tree also holds the end-to-end runs of the Windows program, build/windows/quillmere.exe.
#
# QUILLMERE_JOBS sets the build's parallelism (default: every core); QUILLMERE_WINDOWS_BUILD_DIR
# the Windows tree whose program those runs start (default: build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_WERROR=ON \
    -DQUILLMERE_WINDOWS_BUILD_DIR="${QUILLMERE_WINDOWS_BUILD_DIR:-$PWD/build/windows}"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build/release -j "${QUILLMERE_JOBS:-$(nproc)}" "${targets[@]}"
