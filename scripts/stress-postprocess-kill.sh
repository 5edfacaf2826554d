#!/usr/bin/env bash
# Stops the real program at random moments of each post-processing step and
# starts it again, many times per step and mode:
#   scripts/stress-postprocess-kill.sh [RUNS] [SHAPE] [MODES]
# RUNS: runs per shape and mode (default 20); SHAPE: after_the_unpause, in_par2,
# after_par2, in_the_extraction, while_saving, while_placing, parts_missing, or all (the
# default). MODES: a list of SIGNAL/CACHE/PACE words, SIGNAL kill (SIGKILL) or
# term (SIGTERM, a normal close), CACHE 0 or 1 (the article cache off or on),
# PACE the news server's delay per article in ms; default every one of
# kill|term x 0|1 x 0|50. Each run is the whole program against its loopback
# news server, stopped once in the step and started again with /connect
# /quitwhendone; the second start must end as a run without the stop does,
# with exactly one "Download complete" and one history row over both starts
# (the test PostProcessKillProgram, which CI runs once per shape). Prints per
# shape and mode the runs, those stopped in the step and those that gave the
# verdict of the run without the stop; exit status 1 when one did not.
# BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-20}
SHAPE=${2:-all}
MODES=${3:-"kill/0/0 term/0/0 kill/1/0 term/1/0 kill/0/50 term/0/50 kill/1/50 term/1/50"}
BUILD_DIR=${BUILD_DIR:-build}
TESTS="$BUILD_DIR/tests/app/zendrik_tests_app"
if [ ! -x "$TESTS" ]; then
  echo "build first: $TESTS is missing" >&2
  exit 2
fi

# The shapes closed by SIGTERM in CI (suffix _closed) take their mode from
# here as well; run the plain ones only, the mode giving the signal.
filter="Steps/PostProcessKillProgram.*:-*_closed"
if [ "$SHAPE" != "all" ]; then
  filter="Steps/PostProcessKillProgram.*/$SHAPE"
fi

status=0
for mode in $MODES; do
  IFS=/ read -r signal cache pace <<<"$mode"
  log=$(mktemp)
  if ! ZENDRIK_KILL_RUNS="$RUNS" ZENDRIK_KILL_SIGNAL="$signal" ZENDRIK_KILL_CACHE="$cache" \
    ZENDRIK_KILL_PACE_MS="$pace" QT_QPA_PLATFORM=offscreen "$TESTS" --gtest_filter="$filter" \
    >"$log" 2>&1; then
    status=1
    grep -E 'Failure|FAILED' "$log" | head -40 >&2 || true
    echo "mode $mode: a run did not give the verdict of the run without the stop" \
      "(log kept in $log.kept)" >&2
    cp "$log" "$log.kept"
  fi
  grep '^kill shape ' "$log" | sed "s|^|cache $cache, pace $pace ms: |" || true
  rm -f "$log"
done
exit "$status"
