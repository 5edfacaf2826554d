// Throughput of the article decoders on one core, in bytes of encoded input
// per second: yEnc (with the CRC-32 of the decoded bytes, optionally MD5),
// UU, XX and Base64, and the encoding detection.
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleEncoding.h"
#include "engine/decode/YencKernel.h"
#include "support/ArticleEncoder.h"

#include <benchmark/benchmark.h>

namespace {

// Decoded bytes are only counted: the figures are those of the decoder, not
// of a disk or a growing array.
class TNullSink : public TDecodeSink {
public:
  // Reports success for every write, so the decoder never sees a failed one; offset and data are
  // ignored.
  bool writeAt(qint64, const char *, qint64 Len) override {
    m_bytes += Len;
    return true;
  }
  qint64 m_bytes = 0;
};

constexpr qsizetype ArticleBytes = 750'000;

const QByteArray &payload() {
  static const QByteArray p = RandomBytes(ArticleBytes, 2026);
  return p;
}

// Decoder, sink and parameters are set up once outside the timed loop and reused, so a pass pays
// for decoding and a new file state, not for their construction.
void runDecoder(benchmark::State &state, TArticleEncoding encoding, const QByteArray &article,
                bool md5) {
  TArticleDecoder decoder;
  TNullSink sink;
  TDecodeParams params;
  params.UpdateMD5 = md5;
  params.SleepMs = 0;
  for (auto _ : state) {
    // A new state for each pass keeps what one decode recorded about the file from reaching the
    // next.
    TFileDecodeState file;
    const TDecodeResult r = decoder.Decode(encoding, article, sink, file, params);
    benchmark::DoNotOptimize(r.PartCRC);
  }
  state.SetBytesProcessed(state.iterations() * article.size());
  state.SetLabel(encoding == TArticleEncoding::Yenc ? TArticleDecoder::YencKernelName() : "");
}

void BM_DecodeYenc(benchmark::State &state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the article is then encoded once, before the timed loop.
  static const QList<QByteArray> parts = YencPosting(payload(), ArticleBytes);
  runDecoder(state, TArticleEncoding::Yenc, parts.first(), false);
}
BENCHMARK(BM_DecodeYenc);

void BM_DecodeYencWithMd5(benchmark::State &state) {
  static const QList<QByteArray> parts = YencPosting(payload(), ArticleBytes);
  runDecoder(state, TArticleEncoding::Yenc, parts.first(), true);
}
BENCHMARK(BM_DecodeYencWithMd5);

void BM_DecodeUU(benchmark::State &state) {
  static const QByteArray article = UUArticle(payload());
  runDecoder(state, TArticleEncoding::Uuencode, article, false);
}
BENCHMARK(BM_DecodeUU);

void BM_DecodeXX(benchmark::State &state) {
  static const QByteArray article = XXArticle(payload());
  runDecoder(state, TArticleEncoding::Xxencode, article, false);
}
BENCHMARK(BM_DecodeXX);

void BM_DecodeBase64(benchmark::State &state) {
  static const QByteArray article = Base64Article(payload());
  runDecoder(state, TArticleEncoding::Base64, article, false);
}
BENCHMARK(BM_DecodeBase64);

// The yEnc kernels alone over the data lines.
void BM_YencKernel(benchmark::State &state) {
  static const QByteArray lines = YencEncodeLines(payload(), TYencFixture());
  const std::vector<TYencKernelEntry> kernels = YencAvailableKernels();
  // The argument is an index into the kernels this processor offers. With two of them, argument 2
  // ends here with an error instead of reading past the list.
  if (size_t(state.range(0)) >= kernels.size()) {
    state.SkipWithError("kernel not available on this processor");
    return;
  }
  const TYencKernelEntry kernel = kernels[size_t(state.range(0))];
  // Decoding yEnc never yields more bytes than it reads, so a buffer of the encoded size is
  // enough.
  QByteArray out(lines.size(), Qt::Uninitialized);
  const auto *src = reinterpret_cast<const unsigned char *>(lines.constData());
  auto *dst = reinterpret_cast<unsigned char *>(out.data());
  for (auto _ : state) {
    // Input and output positions advance separately, because escapes and line ends make the output
    // shorter than the input.
    size_t at = 0, total = 0;
    const size_t len = size_t(lines.size());
    // Lives across the Run calls of one pass, so each call continues from the state the last one
    // left.
    TYencKernelState st;
    while (at < len) {
      const TYencKernelRun r =
          kernel.Run(src + at, len - at, dst + total, len - total, st, SIZE_MAX);
      total += r.Produced;
      at += r.Consumed;
      // The kernel stops in front of this byte, so the loop steps over it and notes the escape for
      // the next call. A stop at 130 resumes at 131 with Escape set. The step also guarantees
      // progress when a run consumes nothing.
      if (at < len) { // an "=" at a line start
        st.Escape = true;
        st.LineStart = false;
        ++at;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * lines.size());
  state.SetLabel(kernel.Name);
}
// Registers arguments 0, 1 and 2, one benchmark for each kernel index.
BENCHMARK(BM_YencKernel)->DenseRange(0, 2);

void BM_DetectEncoding(benchmark::State &state) {
  static const QByteArray article = Base64Article(payload());
  // Detection gets the whole Base64 article each time, so the figure is time per call for that one
  // encoding.
  for (auto _ : state)
    benchmark::DoNotOptimize(DetectEncodingInBuffer(article).Encoding);
}
BENCHMARK(BM_DetectEncoding);

} // namespace

BENCHMARK_MAIN();
