#!/usr/bin/env bash
# The whole test suite: install what is missing, build, and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# inn2, the real news server of the integration tests; they skip without it.
bash scripts/start-inn2.sh || echo "inn2 could not be started; its tests will be skipped" >&2
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
