#!/usr/bin/env bash
# Plays generated recordings through the whole pipeline (`brivona-tool
# playbench`, a real window under xvfb with Mesa's software OpenGL) and sets
# the pictures presented per second against FFmpeg's own decode of the same
# file in the same run (ffmpeg -threads 2 ... -f null -, the decode ceiling).
# Cases: the 2880 x 2880 main camera at x1 and x2 in the small layout's
# 732 x 411 view, at x4 there in each of the four display modes of the main
# camera, and at x1 in a 1920 x 1080 window; the 1440 x 1440 main camera and
# the 1080p rear camera at x1 in 1920 x 1080. The x1 cases play a 10-second
# file; x2 and x4 a 45-second one, so that ten seconds of fast-forward are
# measured without the start or the end in them. The inputs carry
# grain of +-GRAIN levels (default 8) and are encoded with x264's veryfast
# preset at CRF 23 (CABAC, loop filter, a key frame every 30 frames): with the
# default grain the 2880 x 2880 file comes to about 52 Mbit/s, the camera's
# own rate, so decoding it costs what a camera's file does. GRAIN=6 gives
# about 7 Mbit/s, a file that decodes several times faster.
#
# Each case runs RUNS times, the ceiling and the players interleaved, and the
# medians are printed. With BASE (a brivona-tool of another build) the same
# cases run with it too, alternating with this build, so that both see the
# same load. On a shared machine the per-second figures follow the load;
# processor time and screen passes per presented picture much less.
#
#   bench/playback_vs_ffmpeg.sh [WORKDIR] [RUNS] [BASE]
#
# Goals printed: x2 and x4 at least 0.8 x the ceiling or 0.95 x the rate the
# speed needs (x2: every frame, twice the movie's rate; x4: one picture per
# frame period), whichever is lower, with the clock column (media seconds per
# second) at the speed; x1 in 1920 x 1080 real time without drops (2880 x
# 2880: at least 25 presented per second).
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=$(pwd)/build/bin/brivona-tool
WORK=${1:-build/bench-playback}
RUNS=${2:-3}
BASE=${3:-}
SECS=10
LONG_SECS=45
GRAIN=${GRAIN:-8}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

make_input() { # NAME CAMERA SIZE SECONDS
  local f=$WORK/$1-g$GRAIN.MP4
  if [ ! -f "$f" ]; then
    # (synth writes under a temporary name and renames when complete)
    "$TOOL" synth --out "$f" --camera "$2" --size "$3" --duration "$4" --grain "$GRAIN" \
      --crf 23 --preset veryfast --no-audio >/dev/null 2>&1
  fi
}
make_input main2880 main 2880x2880 "$SECS"
make_input main2880long main 2880x2880 "$LONG_SECS"
make_input main1440 main 1440x1440 "$SECS"
make_input rear1080 rear 1920x1080 "$SECS"

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "ceiling: ffmpeg -v error -threads 2 -i FILE -an -f null -"
echo "player:  xvfb-run -a -s '-screen 0 1920x1080x24' env LIBGL_ALWAYS_SOFTWARE=1" \
  "QT_QPA_PLATFORM=xcb brivona-tool playbench FILE --mode M --speed S --seconds $SECS --size WxH"

xvfb-run -a -s "-screen 0 1920x1080x24" bash -s "$WORK" "$RUNS" "$TOOL" "$BASE" "$GRAIN" <<'RUN'
set -euo pipefail
WORK=$1 RUNS=$2 TOOL=$3 BASE=$4 GRAIN=$5
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
: >"$WORK/results.txt"
cases=(
  "main2880 1 1 732x411"
  "main2880long 1 2 732x411"
  "main2880long 1 4 732x411"
  "main2880long 2 4 732x411"
  "main2880long 3 4 732x411"
  "main2880long 4 4 732x411"
  "main2880 1 1 1920x1080"
  "main1440 1 1 1920x1080"
  "rear1080 5 1 1920x1080"
)
for c in "${cases[@]}"; do
  read -r name mode speed size <<<"$c"
  f=$WORK/$name-g$GRAIN.MP4
  frames=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets -of csv=p=0 "$f")
  for ((r = 0; r < RUNS; ++r)); do
    /usr/bin/time -f "%e" -o "$WORK/time.txt" ffmpeg -v error -threads 2 -i "$f" -an -f null -
    rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$f")
    echo "$c ceiling $(python3 -c "print($frames / $(cat "$WORK/time.txt"), $rate)")" >>"$WORK/results.txt"
    for who in new base; do
      tool=$TOOL
      if [ "$who" = base ]; then
        [ -n "$BASE" ] || continue
        tool=$BASE
      fi
      json=$("$tool" playbench "$f" --mode "$mode" --speed "$speed" --seconds 10 --size "$size" \
        2>/dev/null | tr -d '\n ')
      echo "$c $who $json" >>"$WORK/results.txt"
    done
  done
done
RUN

python3 - "$WORK/results.txt" <<'PY'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, mode, speed, size, who, value = line.split(maxsplit=5)
    key = (name, int(mode), int(speed), size)
    if who == "ceiling":
        ceiling, movie_fps = value.split()
        rows.setdefault(key, {}).setdefault(who, []).append(float(ceiling))
        rows[key]["movie_fps"] = [float(movie_fps)]
    else:
        rows.setdefault(key, {}).setdefault(who, []).append(json.loads(value))
med = statistics.median
print(f"{'case':34s} {'who':4s} {'fps':>6s} {'drop':>5s} {'late':>5s} {'ceil':>6s} {'ratio':>6s}"
      f" {'goal':>6s} {'clock':>6s} {'cpu ms/pic':>10s} {'passes/pic':>10s}")
for (name, mode, speed, size), r in rows.items():
    ceiling = med(r["ceiling"])
    movie_fps = r["movie_fps"][0]
    if speed == 2:
        goal = min(0.8 * ceiling, 0.95 * 2 * movie_fps)
    elif speed == 4:
        goal = min(0.8 * ceiling, 0.95 * movie_fps)
    elif size == "1920x1080":
        goal = 25.0 if name == "main2880" else 0.95 * movie_fps
    else:
        goal = None
    for who in ("base", "new"):
        if who not in r:
            continue
        runs = r[who]
        fps = med([j["fps"] for j in runs])
        passes = [j["screen_passes_per_picture"] for j in runs if "screen_passes_per_picture" in j]
        print(f"{name + ' mode ' + str(mode) + ' x' + str(speed) + ' ' + size:34s} {who:4s}"
              f" {fps:6.1f} {med([j['dropped'] for j in runs]):5.0f}"
              f" {med([j['late'] for j in runs]):5.0f} {ceiling:6.1f} {fps / ceiling:6.2f}"
              f" {goal if goal is not None else float('nan'):6.1f}"
              f" {med([j.get('clock_rate', float('nan')) for j in runs]):6.2f}"
              f" {med([j['cpu_s'] * 1000 / max(j['presented'], 1) for j in runs]):10.1f}"
              f" {med(passes) if passes else float('nan'):10.2f}")
PY
