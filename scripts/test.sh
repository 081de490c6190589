#!/usr/bin/env bash
# Builds Tavi and runs all its tests, then the sanitizer build (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The peers installed above must start: a test whose peer is missing fails instead of skipping.
export TAVI_TEST_PEERS=required
# Most tests wait on sockets, timers and peers: two at a time per core.
ctest --test-dir build --output-on-failure --timeout 600 -j "$(( 2 * $(nproc) ))"
bash scripts/sanitize.sh
