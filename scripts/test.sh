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

# With nothing uncommitted, the release's own Windows tree (a clean export of this very commit) is
# the tree the Windows tests run in, so that SDL and the Windows program are built once for both.
# With changes, the Windows tests need the checkout's own tree, build/windows.
if [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    windows_sources=$root/build/release-work/windows-source
else
    windows_sources=$root
fi
windows_tree=$windows_sources/build/windows

# The sanitizer tree builds what its labels need. Line tables (-g1) are all the sanitizers' reports
# use, and take a fifth less building than full debugging information; -O1, the level the
# sanitizers' own guides suggest, keeps every check of theirs and takes a quarter to a third less
# compiling than -O2. Its many test programs are linked by gold, which takes a third of the time
# GNU ld does; the release links with GNU ld. The Windows tree below compiles every Windows source
# for real, with the same warnings as errors, so this tree leaves out the syntax checks of them.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=gold \
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=gold \
    -DQUILLMERE_WERROR=ON -DQUILLMERE_BUILD_BENCHMARKS=OFF -DQUILLMERE_WINDOWS_SYNTAX_CHECKS=OFF
cmake --build build/sanitize -j "$jobs" --target tests_unit tests_gpu
# The release tree builds only what its runs need: the programs, the end-to-end tests of the Linux
# program and of the Windows one, and the capture's reference tests (GPU tests of the picture and
# of the scene's bytes, whose time the sanitizers would multiply and add nothing to).
QUILLMERE_JOBS=$jobs QUILLMERE_WINDOWS_BUILD_DIR=$windows_tree \
    scripts/build-release.sh quillmere tests_e2e tests_windows capture_reference_tests
# The release, made into dist/ from clean trees of the commit (its checks run at the end).
QUILLMERE_JOBS=$jobs scripts/release.sh

# The checks' longest part releases the commit a second time in another folder, from scratch, to
# compare the bytes. It needs nothing of the trees here, so it runs meanwhile, behind the tests in
# the processors' queue (nice), taking what time they leave. setsid makes it a session of its own,
# to be ended as one; where the kernel schedules each session as a group (autogroup, as Debian's
# does), a group shares the processors equally with this script's whatever the nice values inside
# it, so the group's own nice value is raised as well.
second_release_log=$root/build/release/second-release.log
setsid bash -c 'echo 10 >/proc/self/autogroup 2>/dev/null || true; exec nice -n 10 "$@"' \
    second-release ctest --test-dir build/release -L release -R '^release\.reproducible$' \
    --output-on-failure >"$second_release_log" 2>&1 &
second_release=$!
second_release_status=0
# Ends what runs in the background, and all it started (setsid makes each a process group of its
# own), if this script stops early.
background=("$second_release")
stop_background() {
    for group in "${background[@]}"; do
        kill -- "-$group" 2>/dev/null || true
    done
}
trap stop_background EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The Windows tree: quillmere.exe and the unit tests that hold on Windows. Its own SDL2 is the one
# the release cross-built from Debian's sources by the same recipe.
if [ ! -f "$windows_tree/sdl2/recipe" ]; then
    mkdir -p "$windows_tree/sdl2"
    cp -a "$root/build/release-work/windows-source/build/windows/sdl2/install" \
        "$root/build/release-work/windows-source/build/windows/sdl2/recipe" "$windows_tree/sdl2/"
fi
(cd "$windows_sources" && QUILLMERE_JOBS=$jobs scripts/build-windows.sh tests_windows)

# The GPU tests use lavapipe, the software Vulkan device, on a virtual X display. -noreset: by
# default the server resets whenever its last client disconnects, and a test connecting meanwhile
# would lose its connection.
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
export UBSAN_OPTIONS=print_stacktrace=1
# One test more than the processors: the sanitized run to the time limit holds a place for 75 s
# while taking only the processor time the others leave (it is niced).
xvfb-run -a -s "-noreset -screen 0 1280x720x24" \
    ctest --test-dir build/sanitize -L 'unit|gpu' --output-on-failure -j "$((jobs + 1))"
xvfb-run -a -s "-noreset -screen 0 1280x720x24" \
    ctest --test-dir build/release -L gpu --output-on-failure -j "$jobs"
# The runs of the Linux programs, beside the Wine runs below: each has an X server and a folder of
# its own, and much of either is real time (the two full runs of the piece take 75 s each), so
# side by side they take little more than the longer of the two.
e2e_log=$root/build/release/e2e.log
setsid ctest --test-dir build/release -L e2e --output-on-failure -j "$jobs" >"$e2e_log" 2>&1 &
e2e=$!
e2e_status=0
background+=("$e2e")
# Under Wine: the Windows unit tests and the checks of the .exe, then its runs (one at a time, as
# they share the Wine prefix and close the program by its name). Each gets a second try, for
# Wine's own failures to start a program on a loaded machine: twice in six runs Wine ended a unit
# test program within 0.05 s, before it wrote a line, and each passed when run again; once, with
# the Linux runs beside it, Wine showed the first run of the .exe no display at all ("No displays
# available") on the virtual display its test had just started, likely the server's reset that
# -noreset now prevents. A steady fault of ours still fails both tries; one that comes and goes may
# pass the second, so a test passing only then needs a look.
windows_status=0
ctest --test-dir "$windows_tree" -L windows --output-on-failure -j "$jobs" \
    --repeat until-pass:2 &&
    ctest --test-dir build/release -L windows --output-on-failure --repeat until-pass:2 ||
    windows_status=$?
wait "$e2e" || e2e_status=$?
cat "$e2e_log"
if [ "$e2e_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
    exit 1
fi
# The rest of the release's checks: the archive's and the package's files, lintian, the exe from
# the zip under Wine, the package's capture tool, the sums; then the second release's verdict.
ctest --test-dir build/release -L release -E '^release\.reproducible$' --output-on-failure \
    -j "$jobs"
wait "$second_release" || second_release_status=$?
trap - EXIT INT TERM
cat "$second_release_log"
exit "$second_release_status"
