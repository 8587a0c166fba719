#!/usr/bin/env bash
# Soak: the viewer plays a generated folder continuously for MINUTES in its
# real window (under a virtual display with software OpenGL) while its
# resident memory, threads and open descriptors are sampled from /proc every
# 30 s (SOAK_INTERVAL), with the recording it has open. At the end: a table
# and a verdict whether the resident memory levelled off over the last half
# of the run (its trend there within SOAK_NOISE_MIB, 8 by default).
#
# The folder holds enough recordings for the whole run: three generated
# recordings of 20 s, hard linked under the camera's names one after the
# other, so playback moves on from recording to recording by itself. The
# viewer starts in a directory whose Default_Folder.ini points at it and is
# set playing with the space key.
#
#   [BUILD=dir] bench/soak.sh MINUTES
set -euo pipefail
MINUTES=${1:?usage: bench/soak.sh MINUTES}
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD:-build}
INTERVAL=${SOAK_INTERVAL:-30}
NOISE=${SOAK_NOISE_MIB:-8}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
TOOL=$ROOT/$BUILD/bin/brivona-tool
VIEWER=$ROOT/$BUILD/bin/BrivonaS
[ -x "$TOOL" ] && [ -x "$VIEWER" ] || { echo "soak: build $BUILD first" >&2; exit 1; }
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
T=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap cleanup EXIT

SECONDS_PER=20
"$TOOL" synth --card "$T/seed" --folders 1 --pairs 3 --duration "$SECONDS_PER" \
  --main-size 960x960 --rear-size 1280x720 --triggers A,G,M --no-incomplete \
  --rear-missing-every 0 --seed 7 >/dev/null
mapfile -t seed < <(find "$T/seed" -name '*.MP4' | sort)
FOLDER=$T/card/20240517_001
mkdir -p "$FOLDER"
count=$((MINUTES * 60 / SECONDS_PER + 6))
for ((i = 0; i < count; i++)); do
  t=$((9 * 3600 + i * SECONDS_PER))
  stem=$(printf '%03d_%02d%02d%02d%s' $((i % 999 + 1)) $((t / 3600)) $((t / 60 % 60)) $((t % 60)) A)
  k=$(((i % 3) * 2))
  ln "${seed[k]}" "$FOLDER/${stem}_M.MP4"
  ln "${seed[k + 1]}" "$FOLDER/${stem}_R.MP4"
done

mkdir -p "$T/start" "$T/home"
printf '[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=65535\nMODELSELECT=2\n[SOURCE]\nSELECT=FOLDER\nFOLDER=%s\n' \
  "$FOLDER" >"$T/start/Default_Folder.ini"
cd "$T/start"
HOME="$T/home" BRIVONAS_PRESENT_TRACE="$T/trace" "$VIEWER" >"$T/viewer.log" 2>&1 &
pid=$!

# The window on the screen, then the first recording open: then play.
deadline=$((SECONDS + 120))
wid=
until wid=$(xdotool search --onlyvisible --pid "$pid" --name '^BrivonaS$' 2>/dev/null | head -1) && [ -n "$wid" ]; do
  kill -0 "$pid" 2>/dev/null || { echo "soak: the viewer ended" >&2; cat "$T/viewer.log" >&2; exit 1; }
  [ $SECONDS -lt $deadline ] || { echo "soak: no window" >&2; exit 1; }
  sleep 0.2
done
open_recording() {
  find "/proc/$pid/fd" -maxdepth 1 -type l -printf '%l\n' 2>/dev/null | grep -o '[^/]*_M\.MP4$' | sort -u | head -1
}
until [ -n "$(open_recording)" ]; do
  [ $SECONDS -lt $deadline ] || { echo "soak: no recording opened" >&2; exit 1; }
  sleep 0.2
done
# Playing shows as a picture a second or more into a recording in the
# viewer's trace of the pictures it draws. The play button is clicked (the
# window's own coordinates at the default size: a key sent to a window
# without a window manager may never reach it) once the first picture is
# drawn, and again when playback has not started 15 s later (the button
# takes clicks only once the open is complete).
# (awk ends at the line it waits for; the follower it reads from ends at
# its next line or its time-out.)
playing() {
  awk '$3 >= 10000000 { found = 1; exit } END { exit !found }' < <(timeout 15 tail -n +1 -f "$T/trace")
}
first_picture() { awk 'NF == 3 { exit }' < <(timeout 60 tail -n +1 -f "$T/trace"); }
first_picture || true
started=
for attempt in 1 2 3 4; do
  xdotool mousemove --window "$wid" 120 679 click 1
  if playing; then started=1; break; fi
done
[ -n "$started" ] || { echo "soak: playback did not start" >&2; exit 1; }

# Anonymous memory apart: the rest of RSS is mostly the libraries' pages
# (the software rasteriser's compiler, the web engine), touched as they are
# first used and clean.
printf '%6s %9s %9s %8s %5s  %s\n' "min" "RSS MiB" "anon MiB" "threads" "fds" "recording"
samples=()
end=$((SECONDS + MINUTES * 60))
start=$SECONDS
while :; do
  kill -0 "$pid" 2>/dev/null || { echo "soak: the viewer ended" >&2; cat "$T/viewer.log" >&2; exit 1; }
  rss=$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  anon=$(awk '/^RssAnon:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -maxdepth 1 -type l 2>/dev/null | wc -l)
  printf '%6.1f %9s %9s %8s %5s  %s\n' "$(echo "($SECONDS - $start) / 60" | bc -l)" "$rss" "$anon" "$threads" "$fds" \
    "$(open_recording)"
  samples+=("$rss")
  [ $SECONDS -lt $end ] || break
  # The next sample is due at a fixed time, not at a condition.
  sleep "$INTERVAL"
done

# The verdict takes the least-squares slope of the last half rather than
# its two end points: single samples swing by more than the bound as
# caches fill and empty, while a leak shows as a steady slope.
printf '%s\n' "${samples[@]}" | awk -v noise="$NOISE" -v interval="$INTERVAL" '
  { r[NR] = $1 }
  END {
    if (NR < 3) { print "verdict: too few samples"; exit }
    mid = int((NR + 1) / 2)
    lo = r[mid]; hi = r[mid]
    n = 0; sx = 0; sy = 0; sxx = 0; sxy = 0
    for (i = mid; i <= NR; i++) {
      if (r[i] < lo) lo = r[i]
      if (r[i] > hi) hi = r[i]
      x = (i - mid) * interval / 60; n++; sx += x; sy += r[i]; sxx += x * x; sxy += x * r[i]
    }
    slope = (n * sxx - sx * sx) > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
    span = (NR - mid) * interval / 60
    growth = slope * span
    printf "RSS %.1f MiB at the start, %.1f MiB at half time, %.1f MiB at the end (last half %.1f..%.1f)\n", r[1], r[mid], r[NR], lo, hi
    printf "last half: slope %.2f MiB/min, %.1f MiB over its %.1f min\n", slope, growth, span
    if (growth <= noise) printf "verdict: levelled off (trend over the last half %.1f MiB <= %d MiB)\n", growth, noise
    else printf "verdict: still growing (trend over the last half %.1f MiB > %d MiB)\n", growth, noise
  }'
