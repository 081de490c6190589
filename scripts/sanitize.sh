#!/usr/bin/env bash
# Builds Tavi with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# the tests of the engine, the stream server, the chat's sockets, the settings, the logs and
# the program's processes there, then the fuzz targets for 15 s each (scripts/fuzz.sh, clang,
# build-fuzz/). Called by scripts/test.sh after the normal tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O1, as the sanitizers recommend: their instrumentation makes -O2 slow to compile.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVI_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build-asan -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
# The chat's connection flood, smaller than in the plain build.
export TAVI_CHAT_FLOOD=${TAVI_CHAT_FLOOD:-2000}
ctest --test-dir build-asan --output-on-failure --timeout 900 -j "$(( $(nproc) + 1 ))"
bash scripts/fuzz.sh 15
