// An article body as the decoder thread meets it: the encoding detected (on
// the cached body and on the stored part file, which must agree), then
// decoded twice, as two parts of one file. Every result is consistent: the
// part's CRC-32 is that of the bytes it wrote, where it says it wrote them.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleEncoding.h"
#include "foundation/Crc32.h"

namespace {

struct Decoded {
  TByteArraySink sink{qint64(1) << 26};
  TFileDecodeState state;
  QList<TDecodeResult> results;
};

void checkPart(const TDecodeResult &r, const Decoded &d) {
  const QByteArray &bytes = d.sink.data();
  fuzz::check(r.Offset >= 0 && r.Length >= 0 &&
                  (r.WriteFailed || r.Offset + r.Length <= bytes.size()),
              "a part's place lies outside what was written");
  // Bodies stored undecoded keep no CRC-32.
  if (!r.WriteFailed && r.Encoding != TArticleEncoding::Unknown) {
    fuzz::check(UpdateCRC32(0, bytes.constData() + r.Offset, r.Length) == r.PartCRC,
                "a part's CRC-32 is not that of its bytes");
  }
  fuzz::check(!r.SafeFileName.contains(QLatin1Char('/')) && r.SafeFileName != QLatin1String("..") &&
                  !d.state.FileName.contains(QLatin1Char('/')),
              "a decoded file name is a path");
}

} // namespace

ZENDRIK_FUZZ_TARGET(article_decoders) {
  fuzz::InputReader in(data, size);
  const uint8_t choice = in.byte();
  TDecodeParams params;
  params.CorrectPartOffset = choice & 1;
  params.FileSizeLimit = qint64(in.byte()) << (choice >> 4);
  params.SleepLines = 0;
  const QByteArray body = in.rest();
  const QString path = fuzz::scratchRoot() + QStringLiteral("/part");
  fuzz::writeFile(path, body);

  const TDetectResult cached = DetectEncodingInBuffer(body);
  const TDetectResult stored = DetectEncodingInFile(path);
  fuzz::check(cached.Status == stored.Status && cached.Encoding == stored.Encoding &&
                  cached.Name == stored.Name && cached.SafeName == stored.SafeName &&
                  cached.Size == stored.Size,
              "the cached body and the part file are detected differently");
  fuzz::check(cached.Size >= 0 && !cached.SafeName.contains(QLatin1Char('/')),
              "a detected size or name out of bounds");

  // Detected, or each decoder forced onto the body (choice bits 1..3).
  const int forced = (choice >> 1) & 7;
  const TArticleEncoding encoding = forced < 5 ? TArticleEncoding(forced) : cached.Encoding;
  TArticleDecoder decoder;
  Decoded decoded;
  for (int part = 0; part < 2; ++part) {
    checkPart(decoder.Decode(encoding, body, decoded.sink, decoded.state, params), decoded);
  }
  const TFileDecodeState &s = decoded.state;
  fuzz::check(s.Written >= 0 && s.HighestEnd <= decoded.sink.data().size() &&
                  s.FinalSize(params.CorrectPartOffset) >= 0,
              "the file's running state is out of bounds");
  return 0;
}
