#!/usr/bin/env bash
# The include-order check on two tiny trees: the platform layer including common passes; common
# including the platform layer fails, naming the file, the line and the rule it breaks.
set -euo pipefail
check="$(dirname "$0")/../../scripts/check-include-order.py"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    printf 'FAIL %s\n' "$1"
    failures=$((failures + 1))
}

make_tree() {  # ROOT: common and platform, each with one header that includes nothing of ours
    mkdir -p "$1/src/common" "$1/src/platform"
    printf '#pragma once\n' >"$1/src/common/error.hpp"
    printf '#pragma once\n' >"$1/src/platform/window.hpp"
}

allowed="$scratch/allowed"
make_tree "$allowed"
printf '#pragma once\n\n#include <vector>\n#include "common/error.hpp"\n' >"$allowed/src/platform/clock.hpp"
# An include the sources do not hold (a generated header) is not the check's to judge.
printf '#include "generated_words.inc"\n' >"$allowed/src/platform/clock.cpp"
if ! output=$(python3 "$check" "$allowed" 2>&1); then
    fail "an allowed include was refused: $output"
fi

forbidden="$scratch/forbidden"
make_tree "$forbidden"
printf '#include "common/error.hpp"\n\n#include "platform/window.hpp"\n' >"$forbidden/src/common/log.cpp"
if output=$(python3 "$check" "$forbidden" 2>&1); then
    fail "common including the platform layer passed"
fi
expected='src/common/log.cpp:3: includes "platform/window.hpp" of src/platform, which src/common may not include'
if [[ $output != *"$expected"* ]]; then
    fail "the report does not name the file, line and rule: $output"
fi

# A folder the order does not know fails rather than going unchecked.
unknown="$scratch/unknown"
make_tree "$unknown"
mkdir -p "$unknown/src/audio"
printf '#include "common/error.hpp"\n' >"$unknown/src/audio/mixer.cpp"
if output=$(python3 "$check" "$unknown" 2>&1) || [[ $output != *"src/audio/mixer.cpp: its folder has no place"* ]]; then
    fail "a folder without a rule was not reported: $output"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "include order check: all cases passed"
