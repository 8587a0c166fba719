#!/usr/bin/env bash
# Frame-accurate seeking against FFmpeg's own decode to the same frame: for
# each file, `brivona-tool seekbench` seeks the player to six frames spread
# over the file (in a new order each round) and times the call until that
# frame's picture is on screen, and, in the same process and rounds, times
# libavformat/libavcodec seeking to the key frame before it and decoding up to
# it. The player's time includes drawing the picture; FFmpeg's does not.
#
#   bench/seek_vs_ffmpeg.sh [WORKDIR] [ROUNDS]
#
# Inputs are the playback benchmark's (made here when missing): the 2880 x
# 2880 main camera and the 1080p rear camera, x264 veryfast at CRF 23 with
# grain of +-GRAIN levels (default 8: about 52 Mbit/s for the main camera, the
# camera's own rate), a key frame every 30 frames. Goal: ratio (sum of
# per-frame medians, player over FFmpeg) at most 1.2.
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=$(pwd)/build/bin/brivona-tool
WORK=${1:-build/bench-playback}
ROUNDS=${2:-5}
GRAIN=${GRAIN:-8}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

make_input() { # NAME CAMERA SIZE
  local f=$WORK/$1-g$GRAIN.MP4
  if [ ! -f "$f" ]; then
    "$TOOL" synth --out "$f" --camera "$2" --size "$3" --duration 10 --grain "$GRAIN" \
      --crf 23 --preset veryfast --no-audio >/dev/null 2>&1
  fi
}
make_input main2880 main 2880x2880
make_input rear1080 rear 1920x1080

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
for c in "main2880 1" "rear1080 5"; do
  read -r name mode <<<"$c"
  json=$(xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    "$TOOL" seekbench "$WORK/$name-g$GRAIN.MP4" --mode "$mode" --rounds "$ROUNDS" 2>/dev/null | tr -d '\n ')
  python3 - "$name" "$json" <<'PY'
import json, sys
name, j = sys.argv[1], json.loads(sys.argv[2])
frames = " ".join(f"{t['frame']}:{t['player_ms']:.0f}/{t['ffmpeg_ms']:.0f}" for t in j["targets"])
print(f"{name:9s} player p50 {j['player_ms_p50']:6.1f} ms  ffmpeg p50 {j['ffmpeg_ms_p50']:6.1f} ms"
      f"  ratio {j['ratio']:.2f} (goal <= 1.2)  frame:player/ffmpeg ms {frames}")
PY
done
