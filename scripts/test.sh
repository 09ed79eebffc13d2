#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless. With
# SANITIZE=1 the tests are then built and run once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/sanitize.sh). Under CI the test
# programs of the layers that read outside input run so too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(nproc)")
if [ "${SANITIZE:-0}" = 1 ]; then
  bash scripts/sanitize.sh
elif [ -n "${CI:-}" ]; then
  SCOPE=input bash scripts/sanitize.sh
fi
