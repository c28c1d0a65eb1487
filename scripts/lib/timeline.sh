# shellcheck shell=bash
# Runs actions at fixed moments measured from one start instant, so that a slow action delays
# only itself and never the ones after it. Sourced by scripts/watch-piece.sh and its test.

# The time now, in seconds since the epoch with a fraction.
timeline_now() {
    date +%s.%N
}

# Sleeps for a number of seconds with a fraction.
timeline_sleep() {
    sleep "$1"
}

# True while the watched process runs.
timeline_running() {
    kill -0 "$1" 2>/dev/null
}

# The seconds from NOW until START + AT, 0 when that moment has passed.
timeline_wait_seconds() {
    awk -v start="$1" -v at="$2" -v now="$3" \
        'BEGIN { wait = start + at - now; printf "%.3f\n", (wait > 0 ? wait : 0) }'
}

# timeline_run START PID ACTION AT...: for each AT in rising order, sleeps until START + AT and
# calls "ACTION AT", as long as process PID runs. Returns when the list is done or PID has ended.
timeline_run() {
    local start=$1 pid=$2 action=$3
    shift 3
    local at
    for at in "$@"; do
        timeline_sleep "$(timeline_wait_seconds "$start" "$at" "$(timeline_now)")"
        timeline_running "$pid" || return 0
        "$action" "$at"
    done
}
