#!/usr/bin/env bash
# Installs what the build needs, builds, and starts Morvane5 on the bundled
# function-finding sample run (or the bare main window when it is absent).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
sample="build/bin/samples/Diabetes.gep"
if [ -f "$sample" ]; then
  exec build/bin/Morvane5 "$sample" "$@"
fi
exec build/bin/Morvane5 "$@"
