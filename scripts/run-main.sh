#!/usr/bin/env bash
# The program's main job: install what is missing, build, and run zendrik.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
./build/src/app/zendrik "$@"
