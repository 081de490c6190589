#!/bin/sh
# Delay from a picture's capture to each kind of viewer (ASF player, MJPEG, /live.mp4 through Media
# Source in Chromium, HLS), at the DSL 256 and LAN 1,5 profiles (not part of CTest). Usage:
# bench/run_latency_bench.sh [BUILD_DIR] ["DSL 256"|"LAN 1,5" ...]. Needs tavi-cast,
# tavi_bench_latency and tavi_latency_clock built, Xvfb, chromium and chromedriver. About 8
# minutes; results go to stdout and BUILD_DIR/bench/latency_results.txt.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
exec /usr/bin/python3 "$here/latency_bench.py" "$build" "$@"
