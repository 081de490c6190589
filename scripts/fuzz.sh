#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each for SECONDS
# (default 600), starting from the seeds in fuzz/corpus/. Inputs that reach new code gather in
# build-fuzz/corpus/ (kept for the next run); a crash or a broken invariant leaves its input in
# build-fuzz/artifacts/ and fails the script. scripts/sanitize.sh runs it for 15 s per target.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: chat_request viewer_request)
# Replay one input: build-fuzz/fuzz/tavi_fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chat_request viewer_request)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVI_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build build-fuzz -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build-fuzz/artifacts
failed=()
for target in "${targets[@]}"; do
  echo "== fuzzing $target for ${seconds}s"
  mkdir -p "build-fuzz/corpus/$target"
  # Inputs up to 20000 bytes reach past the readers' 8 KB limits.
  "build-fuzz/fuzz/tavi_fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len=20000 -timeout=10 -print_final_stats=1 -dict="fuzz/$target.dict" \
    -artifact_prefix="build-fuzz/artifacts/$target-" \
    "build-fuzz/corpus/$target" "fuzz/corpus/$target" || failed+=("$target")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
