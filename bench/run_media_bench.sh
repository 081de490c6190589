#!/bin/sh
# Media engine benchmarks (not part of CTest). Usage: bench/run_media_bench.sh [BUILD_DIR] [PART...]
# PART: cpu viewers join bitrate engines flood push (default: all); push needs nginx with the RTMP
# module (libnginx-mod-rtmp); viewers256 and viewers1500 repeat the viewer
# table at the DSL 256 and LAN 1.5 Mbit profiles. Needs a built tree (tavi-cast, tavi_bench_viewers).
# Takes about 8 minutes on two cores; results go to stdout and BUILD_DIR/bench/results.txt.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
exec python3 "$here/media_bench.py" "$build" "$@"
