#!/usr/bin/env bash
# Times `brivona-tool convert` against FFmpeg's own fisheye unwrapping
# (v360 filter, libx264 veryfast, 80 Mbit/s) in one run each on the same
# input: a generated main-camera recording of the camera's picture size with
# grain, so its bit rate is a camera's rather than a still chart's. Reports
# frames per second (wall clock), processor time, peak memory, and the
# conversion's own account of where its time went; decoding alone is timed
# as a third run. The machine's load is printed first: on a shared machine the
# wall-clock figures follow it, the processor times much less.
#
#   bench/convert_vs_ffmpeg.sh [WORKDIR] [SIZE] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=$(pwd)/build/bin/brivona-tool
WORK=${1:-build/bench-convert}
SIZE=${2:-2880x2880}
SECS=${3:-10}
mkdir -p "$WORK/out"
WORK=$(cd "$WORK" && pwd)
IN=$WORK/001_093000A_M.MP4
if [ ! -f "$IN" ]; then
  "$TOOL" synth --out "$IN" --size "$SIZE" --duration "$SECS" --grain 6 --crf 24 >/dev/null
fi
frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$IN")
rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of csv=p=0 "$IN")
echo "input: ${SECS} s ${SIZE}, ${frames} frames, $((rate / 1000000)) Mbit/s video"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# run NAME COMMAND...: one timed run; prints fps, processor time, peak memory.
run() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/$name.err"
  read -r wall user sys peak <"$WORK/time.txt"
  python3 - "$name" "$frames" "$wall" "$user" "$sys" "$peak" <<'PY'
import sys
name, frames, wall, user, sys_, peak = sys.argv[1], int(sys.argv[2]), *map(float, sys.argv[3:])
cpu = user + sys_
print(f"{name:16s} {frames / wall:6.1f} fps  wall {wall:6.2f} s  processor {cpu:6.2f} s "
      f"({cpu * 1000 / frames:5.1f} ms/frame)  peak {peak / 1024:6.0f} MiB")
PY
}

run convert "$TOOL" convert --yes --stats "$IN" "$WORK/out"
run ffmpeg-v360 ffmpeg -v error -y -i "$IN" \
  -vf v360=input=fisheye:output=equirect:w=1920:h=960 \
  -c:v libx264 -preset veryfast -b:v 80M -c:a copy "$WORK/out/v360.mp4"
run decode-only ffmpeg -v error -i "$IN" -an -f null -
echo "convert's own account (busy time per stage; unwrap also as processor time):"
sed 's/^/  /' "$WORK/convert.err"
