#!/usr/bin/env bash
# Photographs the program as a user sees it: under a virtual display it
# starts build/bin/Morvane5 on a copy of every sample run and saves a picture
# of every panel before, during and after a short run, in
# build/walkthrough/<sample>/ (not kept in the repository).
#
# The program is driven by its own menu commands (through the walk-through
# requests that MRVN_SNAPSHOT_DIR switches on, see shell/SnapshotRequests.h)
# and by keys typed with xdotool (F5 starts a run, Esc stops it).
#
#   scripts/walkthrough.sh [sample ...]     e.g. scripts/walkthrough.sh Diabetes
#   WINDOW_SIZE=700x560 scripts/walkthrough.sh Diabetes
#                                           the window's size for the pictures
#                                           before, during and after the run
#                                           (1280x800 unless set); the
#                                           pictures go to build/walkthrough/
#                                           <sample>-<size>/ then
#   BUILD_DIR=build-ci scripts/walkthrough.sh  another build folder's program
#                                           (pictures then go under it)
# Needs xvfb-run, xdotool and sqlite3 (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD="$ROOT/${BUILD_DIR:-build}"
BIN="$BUILD/bin"
OUT="$BUILD/walkthrough"
[ -x "$BIN/Morvane5" ] || { echo "$BIN/Morvane5 is missing: build first (scripts/setup.sh)" >&2; exit 1; }
for tool in xvfb-run xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh installs it" >&2; exit 1; }
done

SAMPLES=("$@")
[ ${#SAMPLES[@]} -gt 0 ] || SAMPLES=(Diabetes BreastCancer Sunspots Multiplexer6 BreastCancerLogistic)
RUN_SECONDS=${RUN_SECONDS:-6}
WINDOW_SIZE=${WINDOW_SIZE:-1280x800}

# Menu command ids (config/MainBar.xml) of the panels, with a name each.
PANELS=(
  "1079 report"
  "1205 data"
  "1032 settings-general"
  "1033 settings-fitness"
  "1037 settings-operators"
  "1038 functions"
  "1050 run"
  "1041 history"
  "1042 results"
  "1085 results-charts"
  "1106 model-code"
  "1044 model-tree"
  "1046 scoring"
)

mkdir -p "$OUT"

# The session: one virtual display per sample, run by xvfb-run.
session() {
  local sample=$1 dir=$2
  local work; work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  cp "$BIN/samples/$sample.gep" "$work/"
  cp -r "$BIN/samples/data" "$work/" 2>/dev/null || true
  # The samples stop at 1,000 generations, over in well under a second: the
  # copy evolves for 100,000,000 generations instead, as a user who types
  # that, so the run still evolves when it is photographed and ends by Stop.
  sqlite3 "$work/$sample.gep" \
    "UPDATE RunParameters SET intvalue = 0 WHERE namespace = 'run_status' AND element = 'EvolveUntil';
     UPDATE RunParameters SET floatvalue = 100000000 WHERE namespace = 'run_status' AND element = 'StopValue';"
  local snaps="$dir"
  mkdir -p "$snaps"
  rm -f "$snaps"/*.png "$snaps/requests" "$snaps/requests.done"
  export MRVN_SNAPSHOT_DIR="$snaps"
  # The user's settings, logs and copies stay in the scratch folder.
  export MRVN_SETTINGS_DIR="$work/settings" MRVN_LOG_DIR="$work/log" XDG_DATA_HOME="$work/data-home"
  export XDG_CONFIG_HOME="$work/config-home"
  "$BIN/Morvane5" "$work/$sample.gep" >"$snaps/program.log" 2>&1 &
  local pid=$!

  # Waits until the program has carried out every request written so far.
  ask() {
    rm -f "$snaps/requests.done"
    printf '%s\n' "$@" >"$snaps/requests.tmp"
    mv "$snaps/requests.tmp" "$snaps/requests"
    local n=0
    until [ -e "$snaps/requests.done" ]; do
      sleep 0.2
      n=$((n + 1))
      if [ $n -gt 900 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "  $sample: the program did not answer ($*)" >&2
        return 1
      fi
    done
  }
  window() { xdotool search --sync --onlyvisible --name 'Morvane' 2>/dev/null | head -1; }
  # No window manager runs on the virtual display: focus the window, then type.
  key() {
    local w; w=$(window)
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --clearmodifiers "$@" 2>/dev/null || true
  }

  sleep 1
  local w; w=$(window)
  [ -n "$w" ] || { echo "  $sample: no window" >&2; kill "$pid"; return 1; }
  xdotool windowsize "$w" "${WINDOW_SIZE%x*}" "${WINDOW_SIZE#*x}" windowmove "$w" 0 0 2>/dev/null || true
  ask "wait 1500" "shot 00-opened"

  shoot_panels() {
    local stage=$1 requests=()
    for entry in "${PANELS[@]}"; do
      set -- $entry
      # A panel that needs a model says so in a message box: photographed,
      # then closed.
      requests+=("command $1" "wait 700" "shot $stage-$2" "dismiss" "wait 200")
    done
    ask "${requests[@]}"
  }

  shoot_panels 1-before
  # The long run: the Run panel, Start, pictures while it evolves (another
  # panel too), then Esc typed as a user does. The picture after Esc shows
  # the stop answered; Stop from the menu follows in case the key went
  # astray (then that picture shows the run still evolving).
  local half=$((RUN_SECONDS * 500))
  ask "command 1050" "wait 500" "command 1065" "wait $half" "shot 2-during-run"
  # History clicked in the run tree, as a user tries while the run evolves
  # (its menu entry is grey): the window says why it waits.
  xdotool mousemove --sync 107 194 click 1 mousemove --sync 640 790 2>/dev/null || true
  ask "wait 700" "shot 2-during-history" "dismiss" "wait 300" \
      "command 1050" "wait $half" "shot 2-during-run-later"
  key Escape
  ask "wait 1000" "shot 3-after-stopped" "command 1076" "wait 500"
  # The processor the program takes while it waits for the user: its
  # clock ticks over 5 s, as a share of one core (the walk-through's own
  # request watch, a look at a file every 150 ms, included).
  local hz ticks0 ticks1
  hz=$(getconf CLK_TCK)
  sleep 1
  ticks0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 5
  ticks1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  awk -v t=$((ticks1 - ticks0)) -v hz="$hz" 'BEGIN { printf "%.1f\n", 100 * t / (5 * hz) }' >"$snaps/idle-cpu.txt"
  echo "  idle after the run: $(cat "$snaps/idle-cpu.txt") % of a core over 5 s"
  shoot_panels 3-after
  # A logistic-regression run: the analysis window at each of its views
  # (commands 1128 to 1136, in this order).
  local category
  category=$(sqlite3 "$work/$sample.gep" \
    "SELECT intvalue FROM RunParameters WHERE namespace = 'set_gen' AND element = 'ProblemCategory';")
  if [ "$category" = 4 ]; then
    local views=() id=1128
    for view in quantile-table quantile-regression logistic-fit roc-curve confusion-matrix cutoff-points gains lift \
        statistics; do
      views+=("command $id" "wait 1500" "shot 3-after-analysis-$view" "dismiss" "wait 300")
      id=$((id + 1))
    done
    ask "${views[@]}"
  fi
  # A narrow window (853 px, a 16:9 screen of 480 lines), then a small one:
  # the charts and panels at 800 x 560.
  xdotool windowsize "$w" 853 800 2>/dev/null || true
  ask "command 1050" "wait 1000" "shot 4-narrow-run"
  xdotool windowsize "$w" 800 560 2>/dev/null || true
  ask "command 1050" "wait 1000" "shot 4-small-run" "command 1042" "wait 700" "shot 4-small-results"

  # Last, as they leave the run's window: the home page and the new-run
  # wizard's first page, at the full size again; then the run closed, which
  # leaves the home page in front.
  xdotool windowsize "$w" 1280 800 2>/dev/null || true
  ask "command 1059" "wait 1200" "shot 5-home" "command 57600" "wait 1500" "shot 5-wizard" "dismiss" "wait 500"
  # The run's tab, right of the home page's, at 1000 x 700.
  xdotool windowsize "$w" 1000 700 2>/dev/null || true
  sleep 1
  xdotool mousemove --window "$w" 800 74 click 1 2>/dev/null || true
  ask "wait 1000" "shot 6-run-again" "command 57602" "wait 1500" "shot 6-save-question"
  # No to saving: the run closes and the home page is left in front.
  xdotool key n 2>/dev/null || true
  ask "wait 1500" "shot 6-closed" "dismiss" "wait 500"

  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

if [ -z "${MRVN_WALKTHROUGH_INNER:-}" ]; then
  # Every sample in its own virtual display.
  for sample in "${SAMPLES[@]}"; do
    echo "== $sample"
    MRVN_WALKTHROUGH_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$sample"
  done
  echo "Pictures in $OUT"
  exit 0
fi

for sample in "${SAMPLES[@]}"; do
  dir="$OUT/$sample"
  [ "$WINDOW_SIZE" = 1280x800 ] || dir="$OUT/$sample-$WINDOW_SIZE"
  session "$sample" "$dir"
  ls "$dir"/*.png | wc -l | xargs echo "  pictures:"
done
