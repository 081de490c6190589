#!/usr/bin/env bash
# Builds Tavi and starts it. Extra arguments go to the program (e.g. "min",
# "-platform offscreen").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/tavi "$@"
