#!/usr/bin/env bash
# With the article cache on, stops the real program in the middle of a
# followed assembly (kill -9 at random moments, a close, a kill once the file
# is renamed) and starts it again, many times per shape:
#   scripts/stress-followed-restart.sh [RUNS]
# RUNS: runs per shape (default 20). Each run must end with the file whole,
# one "Download complete", no "Skipping file" and exit 0, and the news
# server must serve no article again that the work file's record held (the
# test FollowedAssemblyRestartProgram, which CI runs once per shape). Prints
# per shape the runs, those that failed and the articles fetched twice in
# all (those a kill -9 found only in memory, or a close found in transfer);
# exit status 1 when a run failed. BUILD_DIR names the build folder (default
# build).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-20}
BUILD_DIR=${BUILD_DIR:-build}
TESTS="$BUILD_DIR/tests/app/zendrik_tests_app"
if [ ! -x "$TESTS" ]; then
  echo "build first: $TESTS is missing" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ZENDRIK_FOLLOW_RUNS="$RUNS" QT_QPA_PLATFORM=offscreen "$TESTS" \
  --gtest_filter='Stops/FollowedAssemblyRestartProgram.*' >"$log" 2>&1 || status=1

grep '^follow shape ' "$log" || true
if [ "$status" -ne 0 ]; then
  grep -E 'Failure|FAILED' "$log" | head -40 >&2 || true
  echo "a run failed (log kept in $log.kept)" >&2
  cp "$log" "$log.kept"
fi
exit "$status"
