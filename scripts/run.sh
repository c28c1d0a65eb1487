#!/usr/bin/env bash
# Installs what is missing, builds, and runs the piece.
#
# It runs on the X display in DISPLAY or, without one (a server, a container, CI), on a virtual X
# display. It plays the soundtrack into a file when there is no sound device and uses the software
# Vulkan device when there is no GPU. The log, screenshots taken during the run and any recording
# of what was played go to run-output/ (or the folder named by QUILLMERE_RUN_OUTPUT).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
scripts/build-release.sh quillmere

output=${QUILLMERE_RUN_OUTPUT:-run-output}
mkdir -p "$output"
output=$(cd "$output" && pwd)
rm -f "$output"/screenshot-*.png "$output"/soundtrack.* "$output"/log.txt

# No sound server and no sound card: SDL's disk driver writes the mixed output to a file instead.
runtime_dir=${XDG_RUNTIME_DIR:-/nonexistent}
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ -z "${PULSE_SERVER:-}" ] &&
    [ ! -S "$runtime_dir/pulse/native" ] && [ ! -S "$runtime_dir/pipewire-0" ] &&
    ! compgen -G "/dev/snd/pcmC*p" >/dev/null; then
    export SDL_AUDIODRIVER=disk
    export SDL_DISKAUDIOFILE="$output/soundtrack.raw"
    sound="no sound device: the soundtrack is written to $SDL_DISKAUDIOFILE"
else
    sound="the soundtrack plays on the default sound device"
fi

# No GPU: pin lavapipe, Mesa's software device, so no other driver is tried.
lavapipe=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
if [ -z "${VK_DRIVER_FILES:-}${VK_ICD_FILENAMES:-}" ] && ! compgen -G "/dev/dri/renderD*" >/dev/null &&
    [ -f "$lavapipe" ]; then
    export VK_DRIVER_FILES=$lavapipe
    gpu="no GPU: drawn by lavapipe, Mesa's software Vulkan device, at a few frames a second"
else
    gpu="drawn by the system's Vulkan driver"
fi

# The program draws into X11 windows only, so a Wayland session needs its X server (XWayland).
screen=${QUILLMERE_SCREEN:-1920x1080x24}
if [ -n "${DISPLAY:-}" ]; then
    where="on the display $DISPLAY"
else
    where="on a virtual ${screen%x*} display (no DISPLAY set)"
fi
echo "run.sh: the piece runs for 75 seconds $where and ends by itself; Ctrl-C ends it earlier."
echo "run.sh: $sound."
echo "run.sh: $gpu."
echo "run.sh: screenshots at 5, 15, 30, 45, 60 and 65 s and the log go to $output."

status=0
if [ -n "${DISPLAY:-}" ]; then
    scripts/watch-piece.sh "$output" || status=$?
else
    # Xvfb ends on SIGINT, so a Ctrl-C on the terminal would pull the display from under the
    # program. The virtual display and everything on it run in a session of their own, out of the
    # terminal's reach, and the signals are passed on to the program, which then closes cleanly.
    piece_pid_file=$(mktemp)
    setsid --wait xvfb-run -a -s "-screen 0 $screen -nolisten tcp" \
        scripts/watch-piece.sh "$output" "$piece_pid_file" &
    watcher=$!
    trap 'kill -TERM "$(cat "$piece_pid_file")" 2>/dev/null || true' INT TERM
    wait "$watcher" || status=$?
    # A signal interrupts the wait while the program is still closing.
    while kill -0 "$watcher" 2>/dev/null; do
        status=0
        wait "$watcher" || status=$?
    done
    trap - INT TERM
    rm -f "$piece_pid_file"
fi

if [ -s "$output/soundtrack.raw" ]; then
    # The disk driver has no preferred format, so it gets what the program asks for: 32-bit float
    # stereo at 22,050 Hz.
    sox -q -t raw -e floating-point -b 32 -L -r 22050 -c 2 "$output/soundtrack.raw" \
        "$output/soundtrack.wav" 2>/dev/null || true
fi
echo "run.sh: in $output:"
for file in "$output"/log.txt "$output"/screenshot-*.png "$output"/soundtrack.raw \
    "$output"/soundtrack.wav; do
    if [ -f "$file" ]; then
        case "$file" in
            *.png)
                seconds=${file##*screenshot-}
                what="the display $((10#${seconds%s.png})) s after the start"
                ;;
            *log.txt) what="the program's log" ;;
            *.raw) what="what was played, as SDL's disk driver wrote it" ;;
            *.wav) what="the same, as a WAV file" ;;
        esac
        echo "  $(basename "$file"): $what"
    fi
done
exit "$status"
