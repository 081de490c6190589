#!/bin/sh
# CPU of one running webcam with the three filters on against the same with them off
# (not part of CTest). Usage: bench/run_filters_bench.sh [BUILD_DIR]; about 6 minutes.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
exec python3 "$here/filters_bench.py" "$build"
