#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them:
#   scripts/fuzz.sh [TARGET] [SECONDS]
# TARGET: one target's name (fuzz/<name>_fuzz.cpp) or "all" (the default);
# SECONDS: the run time of each target (default 60). Each run starts from the
# target's seeds and regression inputs and grows its own corpus in
# build-fuzz/corpus/<target>/; what it finds lands in
# build-fuzz/findings/<target>/ (crash-*, leak-*, timeout-*, oom-*). Keep a
# finding as fuzz/regressions/<target>/<name> once its fault is mended, so
# every test run replays it. Exit status 1 when a target found something.
# FUZZ_BUILD_DIR, FUZZ_JOBS and FUZZ_SCRATCH change the build folder, the
# build jobs and the scratch folders (below).
set -euo pipefail
cd "$(dirname "$0")/.."

TARGET=${1:-all}
RUN_SECONDS=${2:-60}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-3}

# clang 14 with its fuzzer and sanitizer runtimes, for this build only.
fuzz_packages=(clang-14 libclang-rt-14-dev)
installed=$(dpkg-query -W -f='${Status}\n' "${fuzz_packages[@]}" 2>/dev/null |
  grep -c 'install ok installed' || true)
if [ "$installed" != "${#fuzz_packages[@]}" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${fuzz_packages[@]}"
fi

targets=()
if [ "$TARGET" = all ]; then
  for src in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" _fuzz.cpp)")
  done
elif [ -f "fuzz/${TARGET}_fuzz.cpp" ]; then
  targets=("$TARGET")
else
  echo "no fuzz target $TARGET (fuzz/${TARGET}_fuzz.cpp)" >&2
  exit 2
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENDRIK_FUZZ=ON -DZENDRIK_BUILD_TESTS=OFF -DZENDRIK_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# The targets' scratch folders (QDir::tempPath) go on a memory file system
# where there is one: the saves they run flush each file to disk, which on a
# disk costs most of a run (FUZZ_SCRATCH names another folder). One folder for
# this run, removed at its end, also what a crashed target left there.
scratch=${FUZZ_SCRATCH:-/dev/shm}
if [ -z "${TMPDIR:-}" ] && [ -d "$scratch" ] && [ -w "$scratch" ]; then
  TMPDIR=$(mktemp -d "$scratch/zendrik-fuzz-run.XXXXXX")
  export TMPDIR
  trap 'rm -rf -- "$TMPDIR"' EXIT
fi
status=0
summary=()
for name in "${targets[@]}"; do
  work="$BUILD_DIR/corpus/$name"
  findings="$BUILD_DIR/findings/$name"
  log="$BUILD_DIR/findings/$name.log"
  mkdir -p "$work" "$findings"
  inputs=("$work" "fuzz/corpus/$name")
  if [ -d "fuzz/regressions/$name" ]; then inputs+=("fuzz/regressions/$name"); fi
  echo "== $name: ${RUN_SECONDS} s"
  if "$BUILD_DIR/fuzz/fuzz_$name" -max_total_time="$RUN_SECONDS" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING: $log, $findings/"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  summary+=("$(printf '%-18s %10s runs %6s edges  %s' "$name" "${runs:-?}" "${cov:-?}" "$result")")
  echo "${summary[-1]}"
done
echo
echo "Summary (${RUN_SECONDS} s each):"
printf '%s\n' "${summary[@]}"
exit $status
