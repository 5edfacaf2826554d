#!/usr/bin/env bash
# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc; undefined behaviour stops the program) in build-sanitize/, then run:
#   scripts/sanitize.sh [ctest arguments...]
# It costs about twice the normal build and suite, so CI does not run it on
# every change; run it after changes to code that reads outside input.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
JOBS=${SANITIZE_JOBS:-$(nproc)}
# A sanitized test takes two to three times the CPU of a normal one: half as
# many at once as there are cores.
TEST_JOBS=${SANITIZE_TEST_JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}

bash scripts/install-deps.sh
bash scripts/start-inn2.sh || echo "inn2 could not be started; its tests will be skipped" >&2
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENDRIK_SANITIZE=ON -DZENDRIK_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# The tests' time limits are three times the normal ones in this build
# (ZENDRIK_TEST_TIMEOUT_SCALE), ctest's and the tests' own deadlines alike
# (tests/support/TestWaits.h); --timeout below is for tests without a limit.
# Tests whose checks need other AddressSanitizer options get them by
# zendrik_test_asan_options in their CMakeLists, each with its reason.
# Tests that cannot hold in this build, each with its reason:
excluded=(
  # It measures glibc's malloc (mallopt, mallinfo2); AddressSanitizer
  # replaces that allocator with its own, so there is nothing to measure.
  'AllocatorTuningDeathTest\.'
  # It times a real transfer against the speed limit's rate; the sanitized
  # workers and decoder cannot carry that rate (on a loaded machine 4.4 s
  # where the limit allows 3.1), so it would time the build, not the limit.
  # The normal suite runs it alone.
  '^engine_timed\.SpeedLimitRate$'
)
exclude_regex=$(IFS='|'; echo "${excluded[*]}")

cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$TEST_JOBS" --timeout 900 --exclude-regex "$exclude_regex" "$@"
