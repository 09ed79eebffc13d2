#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs them headless. Any finding fails the run: ASan and
# UBSan stop the test at the first report, and global variables defined in
# two modules (one class linked twice) count as a finding.
#   JOBS=<n> bash scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
SAN="-fsanitize=address,undefined -fno-omit-frame-pointer"

# -O1 keeps the reports readable and the tests quick enough; -g1 gives the
# stack traces their lines. Benchmarks are not built here.
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DMRVN_BUILD_BENCH=OFF
cmake --build build-asan -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
# Leak reports are left to a separate look: Qt, fontconfig and the GL stack
# keep caches for the life of the process that would bury real findings.
export ASAN_OPTIONS="detect_odr_violation=2:detect_leaks=0:abort_on_error=1:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd build-asan
ctest --output-on-failure -j "$JOBS" "$@"
