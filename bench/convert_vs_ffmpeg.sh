#!/usr/bin/env bash
# Times `brivona-tool convert` against FFmpeg on the same input, in one run:
# FFmpeg's own fisheye unwrapping (v360 filter, libx264 veryfast, 80 Mbit/s)
# as the peer, and FFmpeg's decode alone (ffmpeg -threads 2 ... -f null -) as
# the ceiling no conversion of the file can pass. The input is a generated
# main-camera recording of the camera's picture size with grain of +-GRAIN
# levels (default 8), encoded with x264's veryfast preset at CRF 23 (CABAC,
# loop filter): with the default grain a 2880 x 2880 file comes to about
# 52 Mbit/s, the camera's own rate, so decoding it costs what a camera's file
# does. GRAIN=6 with a smaller size gives a file that decodes much faster.
#
# The three runs are interleaved RUNS times (default 3) and the medians are
# printed: frames per second (wall clock), processor time per frame, peak
# memory (maximum resident set), and the conversion's ratios against the
# ceiling and the peer. The conversion's own account of its stages (busy time
# each; the unwrap also as processor time) follows, from its median run.
# The machine's load is printed first: on a shared machine the wall-clock
# figures follow it, the processor times much less.
#
# With BASE (the brivona-tool or brivona-media of another build) its
# conversion runs in every round too, so that both builds see the same load.
#
# Goals printed: at least 0.85 x the ceiling, at least 2 x the peer, peak
# memory at most 239 MiB.
#
#   [GRAIN=N] [SIZE=WxH] bench/convert_vs_ffmpeg.sh [WORKDIR] [RUNS] [SECONDS] [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=$(pwd)/build/bin/brivona-tool
WORK=${1:-build/bench-convert}
RUNS=${2:-3}
SECS=${3:-10}
BASE=${4:-}
GRAIN=${GRAIN:-8}
SIZE=${SIZE:-2880x2880}
# The input's name is a camera's, so the conversion finds its sensor records.
DIR=$WORK/$SIZE-g$GRAIN-${SECS}s
mkdir -p "$DIR" "$WORK/out"
WORK=$(cd "$WORK" && pwd)
DIR=$(cd "$DIR" && pwd)
IN=$DIR/001_093000A_M.MP4
if [ ! -f "$IN" ]; then
  "$TOOL" synth --out "$IN" --camera main --size "$SIZE" --duration "$SECS" --grain "$GRAIN" \
    --crf 23 --preset veryfast >/dev/null
fi
frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$IN")
rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of csv=p=0 "$IN")
echo "input: ${SECS} s ${SIZE} grain ${GRAIN}, ${frames} frames, $((rate / 1000000)) Mbit/s video"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
RESULTS=$WORK/results.txt
: >"$RESULTS"

# run NAME ROUND COMMAND...: one timed run, appended to the results as
# "NAME wall user sys peak-KiB".
run() {
  local name=$1 round=$2
  shift 2
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/$name-$round.err"
  echo "$name $round $(cat "$WORK/time.txt")" >>"$RESULTS"
}

for ((r = 0; r < RUNS; ++r)); do
  run convert "$r" "$TOOL" convert --yes --stats "$IN" "$WORK/out"
  if [ -n "$BASE" ]; then
    run convert-base "$r" "$BASE" convert --yes --stats "$IN" "$WORK/out"
  fi
  run ffmpeg-v360 "$r" ffmpeg -v error -y -i "$IN" \
    -vf v360=input=fisheye:output=equirect:w=1920:h=960 \
    -c:v libx264 -preset veryfast -b:v 80M -c:a copy "$WORK/out/v360.mp4"
  run decode-only "$r" ffmpeg -v error -threads 2 -i "$IN" -an -f null -
done

python3 - "$RESULTS" "$frames" "$WORK" <<'PY'
import statistics, sys
results, frames, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
runs = {}
for line in open(results):
    name, rnd, wall, user, sys_, peak = line.split()
    runs.setdefault(name, []).append((int(rnd), float(wall), float(user) + float(sys_),
                                      int(peak) / 1024))
med = statistics.median
fps = {n: med(frames / w for _, w, _, _ in r) for n, r in runs.items()}
for name, r in runs.items():
    print(f"{name:12s} {fps[name]:6.1f} fps  (runs: "
          + " ".join(f"{frames / w:.1f}" for _, w, _, _ in r) + ")"
          f"  processor {med(c * 1000 / frames for _, _, c, _ in r):5.1f} ms/frame"
          f"  peak {med(p for _, _, _, p in r):4.0f} MiB (max {max(p for *_, p in r):.0f})")
for who in ("convert-base", "convert"):
    if who not in runs:
        continue
    conv = fps[who]
    peak = max(p for *_, p in runs[who])
    print(f"{who} / decode-only: {conv / fps['decode-only']:.2f} (goal >= 0.85), "
          f"/ ffmpeg-v360: {conv / fps['ffmpeg-v360']:.2f} (goal >= 2), "
          f"peak memory {peak:.0f} MiB (goal <= 239)")
walls = sorted(runs["convert"], key=lambda x: x[1])
middle = walls[len(walls) // 2][0]
print("convert's own account, median run (busy time per stage; unwrap also as processor time):")
for line in open(f"{work}/convert-{middle}.err"):
    print("  " + line.rstrip())
PY
