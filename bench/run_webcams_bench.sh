#!/bin/sh
# The whole program with four webcams whose encoders start automatically (not part of CTest).
# Usage: bench/run_webcams_bench.sh [BUILD_DIR] [startup|cpu ...]; about a minute.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
exec python3 "$here/webcams_bench.py" "$build" "$@"
