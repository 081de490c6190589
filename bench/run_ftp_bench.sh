#!/usr/bin/env bash
# Benchmark of the FTP client against curl on a loopback pyftpdlib server (not part of the
# tests). Results in BUILD_DIR/bench/ftp_results.txt.
#   bench/run_ftp_bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target tavi_bench_ftp -j2 >/dev/null
out="$build/bench/ftp_results.txt"
{
  echo "# $(date -Is) $(uname -r)"
  "$build/bench/tavi_bench_ftp" 50 5
  "$build/bench/tavi_bench_ftp" 500 3
} 2>/dev/null | tee "$out"
