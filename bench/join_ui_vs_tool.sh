#!/usr/bin/env bash
# The join of three consecutive recordings (both cameras) from the main
# window against `brivona-tool join` of the same files, with the window's
# paint latency while it joins: makes the inputs once (main camera 1440x1440,
# rear 1280x720, grain for a camera-like bit rate) and runs
# build/bench/bench_files_join_ui under a virtual display, one join per
# repetition, the two benchmarks' repetitions interleaved at random so that a
# machine shared with other work slows them alike.
#
#   [RUNS=N] bench/join_ui_vs_tool.sh [WORKDIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=${BRIVONA_TOOL:-$(pwd)/build/bin/brivona-tool}
WORK=${1:-build/bench-join-ui}
SECS=${2:-60}
mkdir -p "$WORK/src/20240517_001" "$WORK/out"
WORK=$(cd "$WORK" && pwd)
SRC=$WORK/src/20240517_001

starts=(20240517093000 20240517093100 20240517093200)
stems=(001_093000A 002_093100A 003_093200A)
for i in 0 1 2; do
  for camera in main rear; do
    if [ "$camera" = main ]; then f=$SRC/${stems[$i]}_M.MP4 size=1440x1440 audio=;
    else f=$SRC/${stems[$i]}_R.MP4 size=1280x720 audio=--no-audio; fi
    if [ ! -f "$f" ]; then
      "$TOOL" synth --out "$f" --camera "$camera" --size "$size" --duration "$SECS" $audio \
        --start "${starts[$i]}" --seed $((i + 1)) --preset veryfast --grain 8 >/dev/null
    fi
  done
done
echo "inputs: 3 x ${SECS}s, $(($(cat "$SRC"/*.MP4 | wc -c) / 1048576)) MiB in all"

JOIN_FOLDER=$SRC JOIN_OUT=$WORK/out BRIVONA_TOOL=$TOOL \
  xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
  build/bench/bench_files_join_ui --benchmark_repetitions="${RUNS:-5}" \
  --benchmark_enable_random_interleaving=true
