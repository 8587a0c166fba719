#!/usr/bin/env bash
# The main window started on one folder of 1 000, 5 000 and 20 000
# recordings: time to the first paint of the list with rows (it fills while
# the folder is read) and of the whole list, how long clicks
# wait meanwhile (until the first recording is open and the map's folder
# track built) and the recording files the user-interface thread opened to
# list the folder; then the same folder opened once the window is up and
# idle (the list's own filling, without the start-up around it). See
# bench/bench_files_large_folder.cpp. Builds the
# benchmark in BUILD (build) when needed; runs under a virtual display with
# software OpenGL.
#
#   [BUILD=dir] bench/large_folder.sh [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cmake --build "$BUILD" --target bench_files_large_folder >/dev/null
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  "$BUILD/bench/bench_files_large_folder" --benchmark_counters_tabular=true "$@"
