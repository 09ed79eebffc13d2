#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless. With
# SANITIZE=1 the tests are then built and run once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/sanitize.sh). Under CI the test
# programs of the layers that read outside input run so too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
rc=0
(cd build && ctest --output-on-failure -j "$(nproc)") || rc=$?
if [ "$rc" != 0 ]; then
  # The failures once more, last, where a shortened log still shows them.
  echo "== what failed =="
  grep -h -E -A14 ': Failure$|^\[  FAILED  \]|Segmentation|Aborted|Timeout' build/Testing/Temporary/LastTest*.log 2>/dev/null \
    | grep -v 'plugin does not support' | head -200 || true
  exit "$rc"
fi
if [ "${SANITIZE:-0}" = 1 ]; then
  bash scripts/sanitize.sh
elif [ -n "${CI:-}" ]; then
  SCOPE=input bash scripts/sanitize.sh
fi
