#!/usr/bin/env bash
# Levels and tempo of a rendered soundtrack, with sox (and python3 for the onset analysis):
#   tools/soundtrack/measure_soundtrack.sh build/release/generated/soundtrack.wav
# Prints the peak, the RMS level of each of the twelve sections (cue point to cue point), and the
# spacing of kick onsets in the bars where the kick plays every beat.
set -euo pipefail
wav=${1:?usage: measure_soundtrack.sh SOUNDTRACK.wav}
frames=1494212
sections=12
rate=22050

db() { awk -v x="$1" 'BEGIN { printf "%.1f", 20 * log(x) / log(10) }'; }

peak=$(sox "$wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "peak: $peak ($(db "$peak") dBFS)"
for ((k = 0; k < sections; k++)); do
    start=$(( (k * frames + sections - 1) / sections ))
    end=$(( ((k + 1) * frames + sections - 1) / sections ))
    rms=$(sox "$wav" -n trim "${start}s" "$((end - start))s" stat 2>&1 |
        awk '/RMS     amplitude/ { print $3 }')
    echo "section $k: RMS $rms ($(db "$rms") dBFS)"
done

# Section 3, bars 3 and 4: the kick on every beat under the snare roll. Low-pass to the kick's
# band, then take the rises of a 40 ms energy envelope.
from=$(awk -v r=$rate 'BEGIN { printf "%.4f", (3 * 124517.6471 + 2 * 4 * 7782.3529) / r }')
to=$(awk -v r=$rate 'BEGIN { printf "%.4f", 4 * 124517.6471 / r }')
sox "$wav" -t raw -e signed -b 16 -c 1 - remix - lowpass 70 lowpass 70 lowpass 70 |
    python3 -c '
import math, struct, sys
lo, hi = float(sys.argv[1]), float(sys.argv[2])
data = sys.stdin.buffer.read()
x = struct.unpack("<%dh" % (len(data) // 2), data)
rate, hop, window = 22050, 55, 882
prefix = [0]
for v in x:
    prefix.append(prefix[-1] + v * v)
env = [math.sqrt((prefix[i + window] - prefix[i]) / window) for i in range(0, len(x) - window, hop)]
rise = [0.0] * 4 + [max(0.0, env[i] - env[i - 4]) for i in range(4, len(env))]
a, b = int(lo * rate / hop), int(hi * rate / hop)
top = max(rise[a:b])
onsets, last = [], -10**9
for i in range(a + 1, b - 1):
    if rise[i] > 0.4 * top and rise[i] >= rise[i - 1] and rise[i] >= rise[i + 1] and (i - last) * hop > 0.15 * rate:
        onsets.append(i * hop / rate)
        last = i
gaps = [q - p for p, q in zip(onsets, onsets[1:])]
print("kick onsets %.3f s to %.3f s: %d, spacing %s s" % (lo, hi, len(onsets), " ".join("%.4f" % g for g in gaps)))
mean = sum(gaps) / len(gaps)
print("mean spacing %.4f s = %.1f beats a minute (expected 60/170 = 0.3529 s)" % (mean, 60 / mean))
' "$from" "$to"
