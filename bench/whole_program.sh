#!/usr/bin/env bash
# The whole-program benchmark: Zendrik and NZBGet do the same work against the
# project's loopback news server, as fresh processes with fresh data folders,
# both pinned to the same 8 cores (taskset; the news server on the others), in
# turns, 3 rounds, medians. Each scenario runs each program at its settings:
# Zendrik's defaults (and, for the 1 GB posting, with a 256 MiB article
# cache); NZBGet as its users run it, a daemon (`nzbget -D`) with its own
# config and the NZBs queued through its control interface, at its fast settings
# (ArticleCache=256, WriteBuffer=1024, DirectWrite=yes, ParCheck=auto,
# ParQuick=yes) and at Debian's shipped ones (ParCheck=auto, its default):
# - large: a generated 1 GB posting (10 files of 100,000,000 bytes and a 5 %
#   PAR2 set made by `par2 create`, 1,475 yEnc articles of 700 KiB), 8
#   connections, until the work is done;
# - repair: the same posting with 1 % of its data articles missing (the news
#   server answers "no such article"), so both repair;
# - large4: a 4 GB posting (20 files of 200,000,000 bytes, the same parts),
#   for the CPU per gigabyte as postings grow;
# - many: 300 small NZBs at once (3 files of 1,000,000 bytes and a 5 % PAR2
#   set each), 8 connections, until every file is downloaded;
# - queue: 2,000 paused NZBs (160,000 segments) added, then a start with
#   them in the saved queue, until the program answers and until it is idle.
# It prints wall time, CPU time (user + sys), peak RSS, the news server's
# sending time and rate, and Zendrik's phases from its own timestamps, side
# by side with the ratios Zendrik/NZBGet, the date, the cores and the load
# average before and after each scenario, last the summary against the goals
# (build/bench-whole-program/summary.md), and checks every download of every
# run byte for byte.
#
#   bash bench/whole_program.sh                       # the tables (about an hour)
#   bash bench/whole_program.sh --scenarios large     # the 1 GB posting only (minutes)
#   bash bench/whole_program.sh --profile             # and a perf profile of one
#                                                     # Zendrik run, 8 connections
#   bash bench/whole_program.sh --scenarios many --profile many --collections 300
#   bash bench/whole_program.sh --runs 1 --clients zendrik,nzbget-fast
#   bash bench/whole_program.sh --cpus 0-7 --server-cpus 8-14
#   ZENDRIK_BINARY=/path/to/old/zendrik bash bench/whole_program.sh   # another build
#   bash bench/whole_program.sh --help                # every option
#
# Set-up, here only (never in the test suite or scripts/install-deps.sh):
# installs Debian's nzbget, and linux-perf for --profile, with apt-get when
# missing (as root, or through sudo). Builds the programs it needs in build/
# (BUILD_DIR, with BUILD_JOBS jobs, all cores unless set); the postings are made once into build/bench-cache/ and reused;
# each run's folder is build/bench-whole-program/. When `unshare --net` is
# allowed (root), everything runs in a network namespace of its own with only
# the loopback device, so no program can reach another address.
# Driver: bench/whole_program.py (scenarios with many NZBs:
# bench/whole_program_many.py; peers and measurements: bench/whole_program_peers.py).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}

packages=(nzbget par2 python3 util-linux)
for arg in "$@"; do
  case "$arg" in --profile*) packages+=(linux-perf) ;; esac
done
missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing for the benchmark: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}" --target zendrik zendrik_newsserver \
  zendrik_make_servers zendrik_bench_posting

driver=(python3 bench/whole_program.py --build "$BUILD_DIR" "$@")
if unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${driver[@]}"
fi
echo "whole_program.sh: no network namespace (unshare --net refused); every program is" \
  "still pointed at 127.0.0.1 only"
exec "${driver[@]}"
