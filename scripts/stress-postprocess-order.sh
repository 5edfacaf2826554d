#!/usr/bin/env bash
# Runs each post-processing shape (one posting x one delivery order x one
# pace: the server's 0 or 50 ms per article, or 0 ms with a slow decoder;
# see tests/app/PostingVerdictsProgramTest.cpp) many times through the real
# program and prints, per shape, the runs and how many gave the expected
# verdict.
#
#   scripts/stress-postprocess-order.sh [BUILD_DIR] [RUNS] [SHAPE_REGEX]
#
# RUNS defaults to 20, SHAPE_REGEX to every shape ("AByteShort", "/Random/",
# "Password.*50ms", "FewVolumes.*slowdecoder", ...). ZENDRIK_VERDICT_SIDE_BY_SIDE sets how many runs go
# at once (default 8). Exit status 0 when every run gave its verdict.
set -euo pipefail

build=${1:-build}
runs=${2:-20}
shapes=${3:-.}
binary="$build/tests/app/zendrik_tests_app"
if [[ ! -x $binary ]]; then
  echo "no $binary: build the tests first" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
QT_QPA_PLATFORM=offscreen ZENDRIK_VERDICT_RUNS=$runs ZENDRIK_VERDICT_SHAPES=$shapes \
  "$binary" --gtest_filter='PostingVerdictsProgram.*' >"$log" 2>&1 || status=$?
grep '^shape ' "$log" || true
awk '/^shape /{runs += $(NF-6); good += $(NF-4)} END {printf "all shapes: %d runs, %d gave the expected verdict\n", runs, good}' "$log"
if [[ $status -ne 0 ]]; then
  grep -E '^\S+\.cpp:[0-9]+: Failure|\(run [0-9]+\)' "$log" | head -40 >&2 || true
  echo "some runs did not give their verdict (the log: kept as $log.kept)" >&2
  cp "$log" "$log.kept"
fi
exit $status
