#!/usr/bin/env bash
# watch-piece.sh OUTPUT [PID_FILE]: runs build/release/quillmere on the X display in DISPLAY and
# watches it: a line on the terminal every few seconds, screenshots of the display at set moments,
# and the log in OUTPUT/log.txt. Every moment is measured from the program's start. The program's
# process id goes to PID_FILE if one is named. Ends with the program's exit status. scripts/run.sh
# calls it, on a virtual display when there is no real one.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/lib/timeline.sh

output=$1
pid_file=${2:-}
# The scene's clock starts 4.5 s in and the field fades out from 70 to 75 on it, that is from
# about 65.5 to 70.5 s after the start; the last five seconds of the run show only the faint
# backdrop. So the last screenshot is taken just before the fade-out.
readonly SCREENSHOT_SECONDS=(5 15 30 45 60 65)
readonly RUN_SECONDS=75
readonly PROGRESS_EVERY=5

# shellcheck disable=SC2317  # reached through on_moment
is_screenshot_moment() {
    local at
    for at in "${SCREENSHOT_SECONDS[@]}"; do
        [ "$at" = "$1" ] && return 0
    done
    return 1
}

# The moments of the timeline: a progress line every few seconds and every screenshot, in order.
moments() {
    {
        seq "$PROGRESS_EVERY" "$PROGRESS_EVERY" "$RUN_SECONDS"
        printf '%s\n' "${SCREENSHOT_SECONDS[@]}"
    } | sort -n -u
}

# shellcheck disable=SC2317  # called by timeline_run
on_moment() {
    local at=$1 note=""
    if is_screenshot_moment "$at"; then
        local name
        name=$(printf 'screenshot-%02ds.png' "$at")
        if import -display "$DISPLAY" -window root "$output/$name" 2>/dev/null; then
            note=", took $name"
        else
            note=", the screenshot $name failed"
        fi
    fi
    printf 'run.sh: %2d s of %d%s\n' "$at" "$RUN_SECONDS" "$note"
}

# Ctrl-C and SIGTERM reach the script but not the program, which runs in the background (where
# the shell has SIGINT ignored): pass them on as a close request, which ends it cleanly.
interrupted=0
timeline_running() {
    [ "$interrupted" = 0 ] && kill -0 "$1" 2>/dev/null
}

start=$(timeline_now)
build/release/quillmere 2> >(tee "$output/log.txt" >&2) &
piece=$!
if [ -n "$pid_file" ]; then
    echo "$piece" >"$pid_file"
fi
trap 'interrupted=1; kill -TERM "$piece" 2>/dev/null' INT TERM

# shellcheck disable=SC2046  # one moment a word
timeline_run "$start" "$piece" on_moment $(moments)

wait "$piece"
status=$?
# A signal that arrived during the wait interrupts it; the program is still closing.
while kill -0 "$piece" 2>/dev/null; do
    wait "$piece"
    status=$?
done
printf 'run.sh: the program ended with status %d after %s s\n' "$status" \
    "$(awk -v start="$start" -v now="$(timeline_now)" 'BEGIN { printf "%.1f", now - start }')"
exit "$status"
