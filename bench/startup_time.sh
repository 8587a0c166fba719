#!/usr/bin/env bash
# Start-up time of the viewer: from the command to its main window shown on
# the screen (mapped and visible, which is when it first paints), the median
# of RUNS starts (10), each from a start directory whose settings name no
# source, under a virtual display with software OpenGL. The viewer is the
# installed one by default.
#
#   [RUNS=N] bench/startup_time.sh [VIEWER]
set -euo pipefail
VIEWER=${1:-/usr/bin/BrivonaS}
RUNS=${RUNS:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/start" "$T/home"
printf '[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=65535\nMODELSELECT=1\n' >"$T/start/Default_Folder.ini"
cd "$T/start"
times=()
for _ in $(seq "$RUNS"); do
  start=$(date +%s%N)
  HOME="$T/home" "$VIEWER" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" --name '^BrivonaS$' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "startup_time: the viewer ended" >&2; exit 1; }
    sleep 0.01
  done
  shown=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  times+=($(((shown - start) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk -v viewer="$VIEWER" '
  { t[NR] = $1 } END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%s: main window shown after %d ms (median of %d; %d..%d ms)\n", viewer, m, NR, t[1], t[NR]
  }'
