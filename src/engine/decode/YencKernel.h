#pragma once

#include <cstddef>
#include <vector>

// The hot loop of the yEnc decoder over the data lines of a part: every byte
// is decoded as (byte - 42), a byte after "=" as (byte - 106), CR is dropped
// and LF counted. The escape flag lives in State across calls (an "=" at the
// end of a line still escapes the next byte).
struct TYencKernelState {
  bool Escape = false;
  bool LineStart = true; // the next byte begins a line
};

struct TYencKernelRun {
  size_t Consumed = 0; // input bytes walked
  size_t Produced = 0; // decoded bytes written
  size_t Lines = 0;    // LFs walked
};

// Walks Src until its end, until an "=" that begins a line (left unread: it
// may start a control line), until LineBudget LFs have been walked, or until
// the next decoded byte would not fit in DstRoom. May write scratch bytes up
// to DstRoom beyond Produced.
using TYencKernel = TYencKernelRun (*)(const unsigned char *Src, size_t SrcLen, unsigned char *Dst,
                                       size_t DstRoom, TYencKernelState &State, size_t LineBudget);

TYencKernelRun YencKernelScalar(const unsigned char *Src, size_t SrcLen, unsigned char *Dst,
                                size_t DstRoom, TYencKernelState &State, size_t LineBudget);

// The fastest kernel this processor supports (AVX2, SSE2 or scalar), chosen once.
TYencKernel YencKernel();
const char *YencKernelName();

// Every kernel this processor can run, fastest first (for tests and benchmarks).
struct TYencKernelEntry {
  const char *Name;
  TYencKernel Run;
};
std::vector<TYencKernelEntry> YencAvailableKernels();
