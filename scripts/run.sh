#!/usr/bin/env bash
# Installs what the build needs, builds, and starts Morvane5 on the bundled
# function-finding sample run (or the bare main window when it is absent).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The program shows a window: it needs a desktop session (X11 or Wayland),
# or a virtual display made by xvfb-run.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
Morvane5 is built (build/bin/Morvane5) but cannot start here: it needs a
desktop session to show its window, and none was found (DISPLAY and
WAYLAND_DISPLAY are empty).
- Run ./scripts/run.sh from a terminal inside your desktop, or
- run it under a virtual display: sudo apt-get install xvfb, then
  xvfb-run -a ./scripts/run.sh
TEXT
  exit 1
fi

sample="build/bin/samples/Diabetes.gep"
if [ -f "$sample" ]; then
  exec build/bin/Morvane5 "$sample" "$@"
fi
exec build/bin/Morvane5 "$@"
