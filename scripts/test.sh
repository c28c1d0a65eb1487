#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and GPU tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the end-to-end runs of the real program, the
# Windows program's tests under Wine, and the checks of the release (scripts/release.sh).
#
# QUILLMERE_JOBS sets the builds' and tests' parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

jobs=${QUILLMERE_JOBS:-$(nproc)}
root=$PWD
# The sanitizer tree builds what its labels need. Line tables (-g1) are all the sanitizers' reports
# use, and take a fifth less building than full debugging information.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DQUILLMERE_WERROR=ON -DQUILLMERE_BUILD_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs" --target tests_unit tests_gpu
# The release tree builds only what its runs need: the programs and the end-to-end tests, of the
# Linux program and of the Windows one.
QUILLMERE_JOBS=$jobs scripts/build-release.sh quillmere tests_e2e tests_windows
# The Windows tree: quillmere.exe and the unit tests that hold on Windows.
QUILLMERE_JOBS=$jobs scripts/build-windows.sh tests_windows

# The GPU tests use lavapipe, the software Vulkan device, on a virtual X display.
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
export UBSAN_OPTIONS=print_stacktrace=1
xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir build/sanitize -L 'unit|gpu' --output-on-failure -j "$jobs"
ctest --test-dir build/release -L e2e --output-on-failure
# Under Wine: the Windows unit tests and the checks of the .exe, then its runs (one at a time, as
# they share the Wine prefix and close the program by its name).
ctest --test-dir build/windows -L windows --output-on-failure -j "$jobs"
ctest --test-dir build/release -L windows --output-on-failure
# The release, made into dist/ from a clean tree of the commit, then checked: the archive's and the
# package's files, lintian, the exe from the zip under Wine, the package's capture tool, and the
# commit released a second time elsewhere to the same bytes.
QUILLMERE_JOBS=$jobs scripts/release.sh
ctest --test-dir build/release -L release --output-on-failure -j "$jobs"
