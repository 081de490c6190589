#!/bin/sh
# Chat server benchmark (not part of CTest). Usage: bench/run_chat_bench.sh [BUILD_DIR] [--clients N] [--seconds S]
# Requests per second for the line frame with 32 keep-alive clients (ApacheBench, one address's limit), nginx serving the
# same page as a static file in the same run, and the event loop's latency while the chat server is
# under load. Needs ab and nginx (Debian: apache2-utils nginx-light) and a built tree
# (target tavi_bench_chat). About 30 seconds; results go to stdout and BUILD_DIR/bench/chat_results.txt.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
for tool in ab nginx; do
  command -v $tool >/dev/null 2>&1 || [ -x /usr/sbin/$tool ] || {
    echo "$tool is missing: apt-get install apache2-utils nginx-light" >&2; exit 1; }
done
mkdir -p "$build/bench"
"$build/bench/tavi_bench_chat" "$@" | tee "$build/bench/chat_results.txt"
