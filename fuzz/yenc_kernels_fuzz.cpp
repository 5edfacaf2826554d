// The vector yEnc kernels against the scalar one, call by call, driven the
// way the decoder drives them (pieces of the input, a bounded output room,
// a line budget, an "=" at a line start left to the caller): the same bytes
// walked, decoded, lines counted and state handed on. The output room is an
// allocation of its own size, so a write past it is caught.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/decode/YencKernel.h"

#include <cstring>
#include <memory>

namespace {

struct Walk {
  std::unique_ptr<unsigned char[]> dst;
  TYencKernelState state;
  size_t at = 0;
};

} // namespace

ZENDRIK_FUZZ_TARGET(yenc_kernels) {
  fuzz::InputReader in(data, size);
  const size_t piece = 1 + in.byte() * 4;
  const size_t room = 1 + in.byte();
  const uint8_t budgetByte = in.byte();
  const size_t budget = budgetByte == 0 ? SIZE_MAX : budgetByte;
  const uint8_t start = in.byte();
  const QByteArray body = in.rest();
  const auto *src = reinterpret_cast<const unsigned char *>(body.constData());
  const size_t len = size_t(body.size());

  for (const TYencKernelEntry &kernel : YencAvailableKernels()) {
    if (kernel.Run == &YencKernelScalar) {
      continue;
    }
    Walk ref{std::make_unique<unsigned char[]>(room), {bool(start & 1), bool(start & 2)}, 0};
    Walk got{std::make_unique<unsigned char[]>(room), ref.state, 0};
    while (ref.at < len) {
      const size_t n = std::min(piece, len - ref.at);
      const TYencKernelRun a =
          YencKernelScalar(src + ref.at, n, ref.dst.get(), room, ref.state, budget);
      const TYencKernelRun b = kernel.Run(src + got.at, n, got.dst.get(), room, got.state, budget);
      fuzz::check(a.Consumed == b.Consumed && a.Produced == b.Produced && a.Lines == b.Lines &&
                      ref.state.Escape == got.state.Escape &&
                      ref.state.LineStart == got.state.LineStart,
                  "a vector kernel walks differently from the scalar one");
      fuzz::check(a.Consumed <= n && a.Produced <= room, "a kernel walks past its bounds");
      fuzz::check(std::memcmp(ref.dst.get(), got.dst.get(), a.Produced) == 0,
                  "a vector kernel decodes differently from the scalar one");
      ref.at += a.Consumed;
      got.at += b.Consumed;
      if (a.Consumed == 0 && ref.at < len) {
        // Stopped at an "=" that begins a line: the caller takes it as an escape.
        fuzz::check(src[ref.at] == '=' && ref.state.LineStart, "a kernel stopped for no reason");
        ref.state = got.state = {true, false};
        ++ref.at;
        ++got.at;
      }
    }
  }
  return 0;
}
