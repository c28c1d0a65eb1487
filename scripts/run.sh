#!/usr/bin/env bash
# Installs what is missing, builds, and runs the piece.
#
# With a display it simply runs the piece. Without one (a server, a container, CI) it runs it on a
# virtual X display, plays the soundtrack into a file when there is no sound device, uses the
# software Vulkan device when there is no GPU, and leaves screenshots of the run and the recording
# of what was played in run-output/ (or the folder named by QUILLMERE_RUN_OUTPUT).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/quillmere
fi

output=${QUILLMERE_RUN_OUTPUT:-run-output}
mkdir -p "$output"
output=$(cd "$output" && pwd)
rm -f "$output"/screenshot-*.png "$output"/soundtrack.*

# No sound server and no sound card: SDL's disk driver writes the mixed output to a file instead.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ -z "${PULSE_SERVER:-}" ] &&
    [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] &&
    ! compgen -G "/dev/snd/pcmC*p" >/dev/null; then
    export SDL_AUDIODRIVER=disk
    export SDL_DISKAUDIOFILE="$output/soundtrack.raw"
fi

# No GPU: pin lavapipe, Mesa's software device, so no other driver is tried.
lavapipe=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
if [ -z "${VK_DRIVER_FILES:-}${VK_ICD_FILENAMES:-}" ] && ! compgen -G "/dev/dri/renderD*" >/dev/null &&
    [ -f "$lavapipe" ]; then
    export VK_DRIVER_FILES=$lavapipe
fi

screen=${QUILLMERE_SCREEN:-1920x1080x24}
echo "No display: running on a virtual ${screen%x*} display; screenshots and sound go to $output"
status=0
OUTPUT="$output" xvfb-run -a -s "-screen 0 $screen -nolisten tcp" bash -c '
    build/release/quillmere 2> >(tee "$OUTPUT/log.txt" >&2) &
    piece=$!
    elapsed=0
    for at in 5 15 30 45 60 72; do
        sleep $((at - elapsed))
        elapsed=$at
        kill -0 "$piece" 2>/dev/null || break
        import -display "$DISPLAY" -window root "$OUTPUT/screenshot-$(printf %02d "$at")s.png" ||
            true
    done
    wait "$piece"
' || status=$?

if [ -s "$output/soundtrack.raw" ]; then
    # The disk driver has no preferred format, so it gets what the program asks for: 32-bit float
    # stereo at 22,050 Hz.
    sox -q -t raw -e floating-point -b 32 -L -r 22050 -c 2 "$output/soundtrack.raw" \
        "$output/soundtrack.wav" 2>/dev/null || true
    echo "Recording of what was played: $output/soundtrack.raw" \
        "$([ -f "$output/soundtrack.wav" ] && echo "and $output/soundtrack.wav")"
fi
ls "$output"/screenshot-*.png 2>/dev/null || true
exit "$status"
