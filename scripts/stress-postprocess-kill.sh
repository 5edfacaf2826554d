#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments of each
# post-processing step and starts it again, many times per step:
#   scripts/stress-postprocess-kill.sh [RUNS] [SHAPE]
# RUNS: runs per shape (default 20); SHAPE: after_the_unpause, in_par2, after_par2,
# in_the_extraction, while_saving, while_placing, or all (the default). Each run is the
# whole program against its loopback news server, killed once in the step
# and started again with /connect /quitwhendone; the second start must end
# as a run without the kill does (the test PostProcessKillProgram, which CI
# runs once per shape). Prints per shape the runs, those killed in the step
# and those that gave the verdict of the run without the kill; exit status 1
# when one did not. BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-20}
SHAPE=${2:-all}
BUILD_DIR=${BUILD_DIR:-build}
TESTS="$BUILD_DIR/tests/app/zendrik_tests_app"
if [ ! -x "$TESTS" ]; then
  echo "build first: $TESTS is missing" >&2
  exit 2
fi

filter="Steps/PostProcessKillProgram.*"
if [ "$SHAPE" != "all" ]; then
  filter="Steps/PostProcessKillProgram.*/$SHAPE"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ZENDRIK_KILL_RUNS="$RUNS" QT_QPA_PLATFORM=offscreen "$TESTS" --gtest_filter="$filter" \
  >"$log" 2>&1 || status=1

grep '^kill shape ' "$log" || true
if [ "$status" -ne 0 ]; then
  grep -E 'Failure|FAILED' "$log" | head -40 >&2 || true
  echo "a run did not give the verdict of the run without the kill (log kept in $log.kept)" >&2
  cp "$log" "$log.kept"
fi
exit "$status"
