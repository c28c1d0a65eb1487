#!/usr/bin/env bash
# The run script's timeline on a fake clock: every action starts at its moment after the start,
# however long the actions before it took, and the timeline stops when the watched process ends.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../scripts/lib/timeline.sh
source "$(dirname "$0")/../../scripts/lib/timeline.sh"

failures=0
expect_equal() {  # NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# The fake clock moves only when the timeline sleeps or an action takes time.
clock=0
advance() {
    clock=$(awk -v now="$clock" -v by="$1" 'BEGIN { printf "%.3f", now + by }')
}
timeline_now() { echo "$clock"; }
timeline_sleep() {
    sleeps+=("$1")
    advance "$1"
}
running_for=1000  # how many more actions the watched process lives for
timeline_running() { [ "$running_for" -gt 0 ]; }

action_seconds=0
taken=()
record() {
    taken+=("$1@$clock")
    running_for=$((running_for - 1))
    advance "$action_seconds"
}

# run_case START CLOCK ACTION_SECONDS LIVES MOMENT...: runs a timeline from a fresh fake state.
run_case() {
    clock=$2 action_seconds=$3 running_for=$4 taken=() sleeps=()
    local start=$1
    shift 4
    timeline_run "$start" 4242 record "$@"
}

# Slow screenshots: each takes 3.7 s, and none is late for that.
run_case 1000 1000 3.7 1000 5 15 30 45 60 65
expect_equal "slow actions keep their moments" \
    "5@1005.000 15@1015.000 30@1030.000 45@1045.000 60@1060.000 65@1065.000" "${taken[*]}"

# An action longer than the gap to the next moment makes only that next one late, with no sleep,
# and the one after it is on time again.
run_case 1000 1000 7 1000 5 10 30
expect_equal "an overlong action delays only the next one" \
    "5@1005.000 10@1012.000 30@1030.000" "${taken[*]}"
expect_equal "no negative sleeps" "5.000 0.000 11.000" "${sleeps[*]}"

# The timeline is started a while after the program (the launch took 1.25 s): the moments still
# count from the program's start.
run_case 1000 1001.25 0 1000 5 15
expect_equal "moments count from the start, not from the first sleep" \
    "5@1005.000 15@1015.000" "${taken[*]}"

# The process ends after two actions: the rest are dropped and the timeline returns at once.
run_case 0 0 1 2 5 15 30 45
expect_equal "an ended process stops the timeline" "5@5.000 15@15.000" "${taken[*]}"

# Fractional start instants, as date +%s.%N gives them.
expect_equal "the wait to a moment" "1.750" "$(timeline_wait_seconds 1000.25 5 1003.5)"
expect_equal "a passed moment is no wait" "0.000" "$(timeline_wait_seconds 1000.25 5 1006)"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "timeline: all cases passed"
