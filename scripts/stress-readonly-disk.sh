#!/usr/bin/env bash
# A disk that fails during a download, run many times (CI skips it: it
# mounts ext4 loop images, which needs root and loop devices): the download
# folder's file system turns read-only at once, after a file was decoded
# and the queue saved without it; the decoded file must be whole on that
# disk or still in the saved queue. Also the kill during the queue's save
# at varied moments. Prints the runs and how many passed.
# Usage: scripts/stress-readonly-disk.sh [RUNS]   (default 20; build/ must be built)
set -uo pipefail
cd "$(dirname "$0")/../build"
runs="${1:-20}"
export QT_QPA_PLATFORM=offscreen ZENDRIK_LOOP_DISK_TESTS=1
for shape in 'ReadOnlyDisk.*' 'Shapes/QueueSaveKill.*Killed'; do
  passed=0
  for ((i = 1; i <= runs; i++)); do
    if ZENDRIK_QUEUE_KILL_AT=$((RANDOM % 120 + 1)) ./tests/app/zendrik_tests_app --gtest_filter="$shape" >"stress-readonly-$i.log" 2>&1 &&
      ! grep -q '\[  SKIPPED \]' "stress-readonly-$i.log"; then
      passed=$((passed + 1))
      rm -f "stress-readonly-$i.log"
    fi
  done
  echo "$shape: $passed of $runs runs passed"
done
