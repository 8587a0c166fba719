#!/usr/bin/env bash
# Times `brivona-tool clip` of 30 s out of a 1-minute recording pair (main
# 2880 x 2880 with sound, rear 1920 x 1080) against its peers in one run, on
# the same files:
#   ffmpeg         ffmpeg -ss 15 -to 45 -c copy of each camera's file (which
#                  drops the sensor records), not durable
#   ffmpeg-fsync   the same, then an fsync of the two outputs: the clip's real
#                  peer (the clip syncs its outputs)
#   cp-pair        cp of the whole pair, not durable
#   cp-pair-fsync  the same cp, then an fsync of the two copies
# The inputs carry grain (about 14 Mbit/s for the main camera, 4.5 for the
# rear), so their bit rate is a camera's rather than that of a still chart.
# Needs a built tree (scripts/build), ffmpeg and python3; BRIVONA_TOOL names
# another brivona-tool to time.
#
#   [RUNS=N] bench/clip_vs_ffmpeg.sh [WORKDIR] [FROM] [TO]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=${BRIVONA_TOOL:-$(pwd)/build/bin/brivona-tool}
WORK=${1:-build/bench-clip}
FROM=${2:-15}
TO=${3:-45}
mkdir -p "$WORK/src" "$WORK/out"
WORK=$(cd "$WORK" && pwd)
OUT=$WORK/out

main=$WORK/src/001_093000A_M.MP4
rear=$WORK/src/001_093000A_R.MP4
if [ ! -f "$main" ]; then
  "$TOOL" synth --out "$main" --camera main --size 2880x2880 --duration 60 --grain 5 >/dev/null
fi
if [ ! -f "$rear" ]; then
  "$TOOL" synth --out "$rear" --camera rear --size 1920x1080 --duration 60 --no-audio \
    --grain 5 >/dev/null
fi
bytes=$(cat "$main" "$rear" | wc -c)
echo "inputs: a 60 s pair, $((bytes / 1048576)) MiB; clip ${FROM}-${TO} s"

python3 - "$bytes" "${RUNS:-10}" <<PY
import random, statistics, subprocess, sys, time
ff = "ffmpeg -loglevel error -y -ss $FROM -to $TO -i {src} -map 0 -c copy {dst}"
ffpair = " && ".join([ff.format(src="$main", dst="$OUT/ff_M.MP4"),
                      ff.format(src="$rear", dst="$OUT/ff_R.MP4")])
commands = {
    "clip": "$TOOL clip --from $FROM --to $TO --yes $OUT $main >/dev/null 2>&1",
    "ffmpeg": ffpair,
    "ffmpeg-fsync": ffpair + " && sync $OUT/ff_M.MP4 $OUT/ff_R.MP4",
    "cp-pair": "cp $main $rear $OUT/",
    "cp-pair-fsync": "cp $main $rear $OUT/ && sync $OUT/$(basename "$main") $OUT/$(basename "$rear")",
}
mb = int(sys.argv[1]) / 1048576
runs = int(sys.argv[2])
times = {name: [] for name in commands}
# The commands run in turns (one of each per round, the order shuffled), so
# that a machine shared with other work slows them alike; the first round
# warms the page cache and is not counted.
for round in range(runs + 1):
    order = list(commands)
    random.shuffle(order)
    for name in order:
        t = time.perf_counter()
        subprocess.run(["bash", "-c", commands[name]], check=True)
        if round > 0:
            times[name].append(time.perf_counter() - t)
r = {name: statistics.median(t) for name, t in times.items()}
print(f"{runs} rounds        median      mean       min")
for name, t in times.items():
    print(f"{name:14s} {r[name]*1000:7.1f} ms {statistics.mean(t)*1000:7.1f} ms "
          f"{min(t)*1000:7.1f} ms")
def ratio(a, b):
    paired = statistics.median(x / y for x, y in zip(times[a], times[b]))
    return f"{r[a] / r[b]:.2f} (of medians), {paired:.2f} (paired by round)"
print(f"clip / ffmpeg -c copy: {ratio('clip', 'ffmpeg')}")
print(f"clip / ffmpeg -c copy + fsync: {ratio('clip', 'ffmpeg-fsync')}")
print(f"clip / cp of the pair: {ratio('clip', 'cp-pair')}")
print(f"clip / cp of the pair + fsync: {ratio('clip', 'cp-pair-fsync')}")
PY
ls -l "$OUT"
