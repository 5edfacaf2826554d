#!/usr/bin/env bash
# The program's main job: install what is missing, build, and download.
#
#   bash scripts/run-main.sh                 # the demo: a sample posting from the
#                                            # loopback news server (see below)
#   bash scripts/run-main.sh FILE.nzb ...    # download from the servers configured
#                                            # in your own data folder
#
# The demo starts the project's loopback news server with a generated sample
# posting (several files and their PAR2 set), writes a server list and
# settings for it into a data folder of its own, runs zendrik with the NZB and
# "/connect", waits until zendrik has finished and closed on its own, checks
# every file's CRC-32 and prints where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

# Without a display the program runs offscreen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi

if [ "$#" -eq 0 ]; then
  exec ./build/tests/support/demo/zendrik_demo --zendrik "$(pwd)/build/src/app/zendrik"
fi
exec ./build/src/app/zendrik "$@" /connect /quitwhendone
