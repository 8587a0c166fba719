#!/usr/bin/env bash
# Times `brivona-tool join` of three consecutive recordings against its peers
# in one run, on the same files:
#   cp             cp of the same bytes (the kernel's in-place copy), not durable
#   cp-fsync       the same cp, then an fsync of the three copies: the fastest
#                  durable copy, the join's real peer (the join syncs its output)
#   cat-fsync      cat of the three files into one, then an fsync of it
#   ffmpeg-concat  ffmpeg's concat demuxer with stream copy (which drops the
#                  sensor records)
# The inputs carry grain, so their bit rate (about 12 Mbit/s) is a camera's
# rather than that of a still chart. Also reports the tool's start time and
# the join's peak memory. Needs a built tree (scripts/build) and hyperfine;
# BRIVONA_TOOL names another brivona-tool to time (an older build, say).
#
#   [RUNS=N] bench/join_vs_peers.sh [WORKDIR] [SIZE] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=${BRIVONA_TOOL:-$(pwd)/build/bin/brivona-tool}
WORK=${1:-build/bench-join}
SIZE=${2:-1440x1440}
SECS=${3:-30}
mkdir -p "$WORK/src" "$WORK/out"
WORK=$(cd "$WORK" && pwd)
SRC=$WORK/src
OUT=$WORK/out

starts=(20240517093000 20240517093100 20240517093200)
names=(001_093000A_M.MP4 002_093100A_M.MP4 003_093200A_M.MP4)
for i in 0 1 2; do
  f=$SRC/${names[$i]}
  if [ ! -f "$f" ]; then
    "$TOOL" synth --out "$f" --camera main --size "$SIZE" --duration "$SECS" \
      --start "${starts[$i]}" --seed $((i + 1)) --preset veryfast --grain 8 >/dev/null
  fi
done
inputs=("$SRC/${names[0]}" "$SRC/${names[1]}" "$SRC/${names[2]}")
: > "$WORK/list.txt"
for f in "${inputs[@]}"; do echo "file '$f'" >> "$WORK/list.txt"; done
bytes=$(cat "${inputs[@]}" | wc -c)
echo "inputs: 3 x ${SECS}s ${SIZE}, $((bytes / 1048576)) MiB in all"

copies=("$OUT/${names[0]}" "$OUT/${names[1]}" "$OUT/${names[2]}")
# The commands run in turns (one of each per round, the order shuffled), so
# that a machine shared with other work slows them alike; medians decide.
python3 - "$bytes" "${RUNS:-10}" <<PY
import random, statistics, subprocess, sys, time
commands = {
    "cp": "cp ${inputs[*]} $OUT/",
    "cp-fsync": "cp ${inputs[*]} $OUT/ && sync ${copies[*]}",
    "cat-fsync": "cat ${inputs[*]} > $OUT/cat.MP4 && sync $OUT/cat.MP4",
    "join": "$TOOL join --mode main --yes $OUT ${inputs[*]} >/dev/null 2>&1",
    "ffmpeg-concat": "ffmpeg -loglevel error -y -f concat -safe 0 -i $WORK/list.txt "
                     "-map 0 -c copy $OUT/ffconcat.MP4",
}
mb = int(sys.argv[1]) / 1048576
runs = int(sys.argv[2])
times = {name: [] for name in commands}
for round in range(runs + 1):  # the first round warms the page cache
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
          f"{min(t)*1000:7.1f} ms  {mb / r[name]:7.1f} MiB/s")
# Each ratio also as the median of the ratios within a round, which a load
# that changes from round to round disturbs less.
def ratio(a, b):
    paired = statistics.median(x / y for x, y in zip(times[a], times[b]))
    return f"{r[a] / r[b]:.2f} (of medians), {paired:.2f} (paired by round)"
print(f"join time / fastest durable copy (cp-fsync): {ratio('join', 'cp-fsync')}")
print(f"join time / cat-fsync: {ratio('join', 'cat-fsync')}")
print(f"join time / ffmpeg concat: {ratio('join', 'ffmpeg-concat')}")
PY
echo "tool start ($TOOL version):"
hyperfine -N --warmup 5 --runs 100 --style basic "$TOOL version" 2>/dev/null | grep -E "Time|Range"
# The peak counts the pages of the source window the direct copy maps (up to
# 32 MiB of the page cache, shared, not allocated).
/usr/bin/time -f "join peak memory: %M KiB" "$TOOL" join --mode main --yes "$OUT" "${inputs[@]}" >/dev/null 2>"$WORK/time.txt" || true
grep "peak memory" "$WORK/time.txt"
