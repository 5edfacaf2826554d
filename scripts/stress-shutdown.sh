#!/usr/bin/env bash
# The shapes of the program's end and of its standby block, run many times
# each (CI runs them once): the bounded wait for a post-processing job that
# never ends, the power-off notice of the fake logind, and a standby block
# released before logind's answer came. Any failure stops the run.
# Usage: scripts/stress-shutdown.sh [RUNS]   (default 20; build/ must be built)
set -euo pipefail
cd "$(dirname "$0")/../build"
runs="${1:-20}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel 4 --repeat "until-fail:${runs}" -R \
  'ShutDownWaitIsBoundedAndTheStateIsSavedAfterEachJob|ExitProgram.*MachinePowersOff|ReleasedBeforeTheAnswerCameTheBlockIsNotKept|LogindStandby'
