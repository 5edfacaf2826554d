#!/usr/bin/env bash
# Cuts the real program's par2 repair while par2 writes the repaired files
# (SIGKILL or SIGTERM at a random moment after par2 put a damaged file
# aside) and starts it again, many times per case:
#   scripts/stress-repair-taken-up.sh [RUNS] [CASE]
# RUNS: runs per case (default 20); CASE: killed, closed, killed_volumes_gone,
# closed_volumes_gone, or all (the default). The second start must repair
# the set as a run without the cut does, resuming further volumes when the
# ones it had are gone (the test RepairTakenUpProgram, which CI runs once
# per case). Prints per case the runs, those cut while par2 wrote and those
# repaired; exit status 1 when one was not. BUILD_DIR names the build
# folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-20}
CASE=${2:-all}
BUILD_DIR=${BUILD_DIR:-build}
TESTS="$BUILD_DIR/tests/app/zendrik_tests_app"
if [ ! -x "$TESTS" ]; then
  echo "build first: $TESTS is missing" >&2
  exit 2
fi

filter="Cuts/RepairTakenUpProgram.*"
if [ "$CASE" != "all" ]; then
  filter="Cuts/RepairTakenUpProgram.*/$CASE"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ZENDRIK_TAKEN_UP_RUNS="$RUNS" QT_QPA_PLATFORM=offscreen "$TESTS" --gtest_filter="$filter" \
  >"$log" 2>&1 || status=1

grep '^taken-up repair ' "$log" || true
if [ "$status" -ne 0 ]; then
  grep -E 'Failure|FAILED' "$log" | head -40 >&2 || true
  echo "a run was not repaired as without the cut (log kept in $log.kept)" >&2
  cp "$log" "$log.kept"
fi
exit "$status"
