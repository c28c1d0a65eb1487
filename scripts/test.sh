#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and GPU tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the end-to-end runs of the real program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

jobs=$(nproc)
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON \
    -DQUILLMERE_WERROR=ON -DQUILLMERE_BUILD_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs"
scripts/build-release.sh

# The GPU tests use lavapipe, the software Vulkan device, on a virtual X display.
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
export UBSAN_OPTIONS=print_stacktrace=1
xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir build/sanitize -L 'unit|gpu' --output-on-failure -j "$jobs"
ctest --test-dir build/release -L e2e --output-on-failure
