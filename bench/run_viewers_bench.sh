#!/bin/sh
# Viewer benchmarks (not part of CTest): browser viewers, stream fan-out to plain and Windows Media
# viewers beside icecast2, memory of 10 000 viewers. Usage: bench/run_viewers_bench.sh [BUILD_DIR]
# [browsers|fanout|memory ...]. Needs tavi-cast and tavi_bench_viewers built, icecast2 for the
# comparison. Takes about 3 minutes; results go to stdout and BUILD_DIR/bench/viewers_results.txt.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
exec python3 "$here/viewers_bench.py" "$build" "$@"
