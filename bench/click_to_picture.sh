#!/usr/bin/env bash
# Click to picture: how long the viewer takes from a click on "next" to the
# first picture of the recording it opens, and from the last picture of a
# recording that plays to its end to the first picture of the next one
# (continuous playback). Each viewer given is measured in turn, interleaved
# over ROUNDS starts (default 2), each start taking CLICKS clicks and
# CLICKS transitions (default 10); the table gives the medians and quartiles
# per viewer, so two builds compare in one run on one machine:
#
#   bench/click_to_picture.sh [VIEWER...]     (default build/bin/BrivonaS)
#
# Times come from the viewer's own trace of the pictures it draws
# (BRIVONAS_PRESENT_TRACE) and the script's clock just before each click,
# both CLOCK_REALTIME. Runs under a virtual display with software OpenGL.
# The folder is one generated pair of 4 s recordings (960x960 and 1280x720),
# hard linked under the camera's names.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ROUNDS=${ROUNDS:-2}
CLICKS=${CLICKS:-10}
if [ $# -eq 0 ]; then set -- "$ROOT/build/bin/BrivonaS"; fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
TOOL=$ROOT/build/bin/brivona-tool
[ -x "$TOOL" ] || { echo "click_to_picture: build build/ first" >&2; exit 1; }
for v in "$@"; do [ -x "$v" ] || { echo "click_to_picture: no viewer $v" >&2; exit 1; }; done
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
T=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap cleanup EXIT

# The window's own coordinates of the "next" and "play" buttons (the
# layout's fixed geometry at the default window size).
NEXT_X=249 NEXT_Y=679 PLAY_X=120 PLAY_Y=679
SECONDS_PER=4
# A picture whose time (100 ns units) is below this starts a recording.
FIRST_PICTURE=2000000

"$TOOL" synth --card "$T/seed" --folders 1 --pairs 1 --duration "$SECONDS_PER" \
  --main-size 960x960 --rear-size 1280x720 --triggers A --no-incomplete \
  --rear-missing-every 0 --seed 7 >/dev/null
mapfile -t seed < <(find "$T/seed" -name '*.MP4' | sort)
FOLDER=$T/card/20240517_001
mkdir -p "$FOLDER"
for ((i = 0; i < 4 * CLICKS + 8; i++)); do
  t=$((9 * 3600 + i * SECONDS_PER))
  stem=$(printf '%03d_%02d%02d%02dA' $((i + 1)) $((t / 3600)) $((t / 60 % 60)) $((t % 60)))
  ln "${seed[0]}" "$FOLDER/${stem}_M.MP4"
  ln "${seed[1]}" "$FOLDER/${stem}_R.MP4"
done
mkdir -p "$T/start" "$T/home"
printf '[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=0\nMODELSELECT=2\n[SOURCE]\nSELECT=FOLDER\nFOLDER=%s\n' \
  "$FOLDER" >"$T/start/Default_Folder.ini"

now() { date +%s%N; }
# Blocks until the trace holds a line drawn after $2 (ns) whose picture time
# is below $3, and prints its time; fails after 30 s. (awk ends at the line;
# the follower it read from ends at its next line or its time-out.)
picture_after() {
  local t
  t=$(awk -v t0="$2" -v below="$3" '$1 > t0 && $3 < below { print $1; exit }' \
    < <(timeout 30 tail -n +1 -f "$1"))
  [ -n "$t" ] || { echo "click_to_picture: no picture after $2" >&2; return 1; }
  echo "$t"
}

# One start of viewer $1: CLICKS clicks on "next" while stopped, then play
# through CLICKS recordings. Appends "click MS" and "end MS" lines to $2.
measure() {
  local viewer=$1 out=$2 trace=$T/trace wid t0 t1 i
  : >"$trace"
  (cd "$T/start" && HOME="$T/home" BRIVONAS_PRESENT_TRACE="$trace" exec "$viewer" >"$T/viewer.log" 2>&1) &
  pid=$!
  local deadline=$((SECONDS + 120))
  until wid=$(xdotool search --onlyvisible --pid "$pid" --name '^BrivonaS$' 2>/dev/null | head -1) && [ -n "$wid" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "click_to_picture: $viewer ended" >&2; cat "$T/viewer.log" >&2; exit 1; }
    [ $SECONDS -lt $deadline ] || { echo "click_to_picture: no window" >&2; exit 1; }
    sleep 0.2
  done
  # The first recording's picture: the viewer is ready for clicks.
  picture_after "$trace" 0 "$FIRST_PICTURE" >/dev/null
  sleep 1
  for ((i = 0; i < CLICKS; i++)); do
    t0=$(now)
    xdotool mousemove --window "$wid" $NEXT_X $NEXT_Y click 1
    t1=$(picture_after "$trace" "$t0" "$FIRST_PICTURE")
    echo "click $(((t1 - t0) / 1000))" >>"$out"
    # Let the open finish (check and commit steps) before the next click.
    sleep 1.5
  done
  t0=$(now)
  xdotool mousemove --window "$wid" $PLAY_X $PLAY_Y click 1
  # Playback moves on by itself; wait for the picture that starts the
  # CLICKS-th recording after this one.
  for ((i = 0; i < CLICKS; i++)); do
    t0=$(picture_after "$trace" "$((t0 + (SECONDS_PER - 1) * 1000000000))" "$FIRST_PICTURE")
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  # Each fall of the picture time to a recording's start, after a picture
  # late in the one before, is one transition.
  awk -v below="$FIRST_PICTURE" -v play="$((SECONDS_PER * 5000000))" \
    'prev != "" && $3 < below && last >= play { printf "end %d\n", ($1 - prev) / 1000 }
     { prev = $1; last = $3 }' "$trace" | tail -n "$CLICKS" >>"$out"
}

for ((r = 0; r < ROUNDS; r++)); do
  for ((v = 1; v <= $#; v++)); do
    measure "${!v}" "$T/result.$v"
  done
done

printf '%-40s %-6s %5s %8s %8s %8s\n' viewer what n p25_us median_us p75_us
for ((v = 1; v <= $#; v++)); do
  for what in click end; do
    awk -v w="$what" '$1 == w { print $2 }' "$T/result.$v" | sort -n | awk -v name="${!v}" -v w="$what" '
      { x[NR] = $1 }
      END {
        if (NR == 0) { printf "%-40s %-6s %5d\n", name, w, 0; exit }
        printf "%-40s %-6s %5d %8d %8d %8d\n", name, w, NR, x[int((NR + 3) / 4)], x[int((NR + 1) / 2)], x[int((3 * NR + 3) / 4)]
      }'
  done
done
