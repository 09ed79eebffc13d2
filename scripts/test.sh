#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless. With
# SANITIZE=1 the tests are then built and run once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/sanitize.sh). Under CI the test
# programs of the layers that read outside input run so too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
if [ -n "${CI:-}" ]; then
  # CI runs each test program once, its cases one after another: in an order
  # of their own at each run, so that a case which passes only after others
  # (or fails only after others) is found. The order follows the commit: each
  # new commit brings a new one, and a commit tested again gets the same. The
  # seed is printed; MRVN_TEST_SEED=<seed> gives it.
  commit_seed=""
  if head=$(git rev-parse --short=7 HEAD 2>/dev/null); then
    commit_seed=$(( 16#$head % 99999 + 1 ))
  fi
  seed="${MRVN_TEST_SEED:-${commit_seed:-$((RANDOM % 99999 + 1))}}"
  export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed"
  echo "== the test cases run in a shuffled order, seed $seed:" \
    "./build/tests/<program> --gtest_shuffle --gtest_random_seed=$seed repeats it =="
fi
rc=0
(cd build && ctest --output-on-failure -j "$(nproc)") || rc=$?
if [ "$rc" != 0 ]; then
  # The failures once more, last, where a shortened log still shows them.
  echo "== what failed =="
  if [ -n "${GTEST_RANDOM_SEED:-}" ]; then
    echo "(cases in the shuffled order of seed $GTEST_RANDOM_SEED: --gtest_shuffle --gtest_random_seed=$GTEST_RANDOM_SEED)"
  fi
  grep -h -E -A14 ': Failure$|^\[  FAILED  \]|Segmentation|Aborted|Timeout' build/Testing/Temporary/LastTest*.log 2>/dev/null \
    | grep -v 'plugin does not support' | head -200 || true
  exit "$rc"
fi
if [ "${SANITIZE:-0}" = 1 ]; then
  bash scripts/sanitize.sh
elif [ -n "${CI:-}" ]; then
  SCOPE=input bash scripts/sanitize.sh
fi
