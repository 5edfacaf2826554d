#pragma once

#include <cstddef>
#include <cstdint>

// A fuzz target is one function that takes any bytes and hands them to the
// entry point the program uses for them. It is built in two ways:
// - with libFuzzer (clang, -DZENDRIK_FUZZ=ON) each target is a program of
//   its own around LLVMFuzzerTestOneInput;
// - in the normal build every target is linked into zendrik_fuzz_replay,
//   which runs the stored inputs (corpus and regressions) through the same
//   function on every test run.
// A target stops the program (fuzz::fail) when an invariant does not hold, so
// both builds see a broken invariant as a crash.

namespace fuzz {

using TargetFunction = int (*)(const uint8_t *data, size_t size);

// Called once per target by ZENDRIK_FUZZ_TARGET (replay build).
bool registerTarget(const char *name, TargetFunction run);
// Called after each input: drops what the program queued for its windows
// (log lines, objects to delete), so a long run does not pile it up.
void endInput();

} // namespace fuzz

#if defined(ZENDRIK_LIBFUZZER)
#define ZENDRIK_FUZZ_TARGET(name)                                                                  \
  static int fuzzTarget_##name(const uint8_t *data, size_t size);                                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {                        \
    const int result = fuzzTarget_##name(data, size);                                              \
    fuzz::endInput();                                                                              \
    return result;                                                                                 \
  }                                                                                                \
  static int fuzzTarget_##name(const uint8_t *data, size_t size)
#else
#define ZENDRIK_FUZZ_TARGET(name)                                                                  \
  static int fuzzTarget_##name(const uint8_t *data, size_t size);                                  \
  [[maybe_unused]] static const bool fuzzRegistered_##name =                                       \
      fuzz::registerTarget(#name, &fuzzTarget_##name);                                             \
  static int fuzzTarget_##name(const uint8_t *data, size_t size)
#endif
