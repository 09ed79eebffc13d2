#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs them headless. Any finding fails the run: ASan and
# UBSan stop the test at the first report, and global variables defined in
# two modules (one class linked twice) count as a finding.
#   JOBS=<n> bash scripts/sanitize.sh [ctest arguments...]
# DEBUG_INFO=-g1 gives the reports' stack traces their line numbers.
# SCOPE=input builds and runs only the test programs of the layers that read
# what comes from outside (run files, data files, stored models, user scripts,
# configuration files, old run databases, workbooks, generated code); CI runs
# that scope. The default is every test program.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
SAN="-fsanitize=address,undefined -fno-omit-frame-pointer"
OPT="-O1 ${DEBUG_INFO:--g0}"

# Only the test executables and what they load are built (no program, no
# benchmarks), at -O1 without debug information unless asked: the reports
# name the functions all the same. The tests' own code is instrumented too
# (at -O0, a test folder's sources a group at a time), so that a test that
# reads past its own data is found as well. The product's code is compiled a
# group of sources at a time as well (MRVN_UNITY_LIBS).
# Each test executable is one CTest test here: a process per test case would
# cost more than the tests themselves.
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPT" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPT" \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DMRVN_BUILD_BENCH=OFF -DMRVN_TEST_CASES=OFF -DMRVN_PLAIN_TEST_CODE=OFF \
  -DMRVN_TEST_CODE_FLAGS="-O0" -DMRVN_UNITY_TESTS=ON -DMRVN_UNITY_LIBS=ON

if [ "${SCOPE:-all}" = input ]; then
  INPUT_TESTS="core core_runfile engine wizard script codegen shellbase oldruns excel"
  TARGETS=""
  for t in $INPUT_TESTS; do TARGETS="$TARGETS test_platform_$t"; done
  SELECT=(-R "^test_platform_(${INPUT_TESTS// /|})\$")
  # Compiling and running the generated programs in a dozen languages is
  # work for outside compilers, which the normal run checks already.
  export GTEST_FILTER="-*/CrossLanguage.*"
else
  TARGETS=mrvn_tests
  SELECT=()
fi
# shellcheck disable=SC2086
cmake --build build-asan -j "$JOBS" --target $TARGETS

export QT_QPA_PLATFORM=offscreen
# Leak reports are left to a separate look: Qt, fontconfig and the GL stack
# keep caches for the life of the process that would bury real findings.
export ASAN_OPTIONS="detect_odr_violation=2:detect_leaks=0:abort_on_error=1:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd build-asan
ctest --output-on-failure -j "$JOBS" "${SELECT[@]}" "$@"
