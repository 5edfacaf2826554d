// An article body as the decoder thread meets it: the encoding detected (on
// the cached body and on the stored part file, which must agree), then
// decoded from memory and from the part file, as two parts of one file. The
// two ways give the same bytes and results, and every result is consistent:
// the part's CRC-32 is that of the bytes it wrote, where it says it wrote
// them.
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

bool sameResult(const TDecodeResult &a, const TDecodeResult &b) {
  return a.Encoding == b.Encoding && a.FileName == b.FileName && a.SafeFileName == b.SafeFileName &&
         a.Offset == b.Offset && a.Length == b.Length && a.PartCRC == b.PartCRC &&
         a.HeaderFound == b.HeaderFound && a.PlacedByBegin == b.PlacedByBegin &&
         a.BeginRejected == b.BeginRejected && a.CRCFailed == b.CRCFailed &&
         a.ReadFailed == b.ReadFailed && a.WriteFailed == b.WriteFailed;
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
  Decoded fromMemory;
  Decoded fromFile;
  for (int part = 0; part < 2; ++part) {
    const TDecodeResult a =
        decoder.Decode(encoding, body, fromMemory.sink, fromMemory.state, params);
    const TDecodeResult b =
        decoder.DecodeFile(encoding, path, fromFile.sink, fromFile.state, params);
    checkPart(a, fromMemory);
    fuzz::check(sameResult(a, b) && a.Yenc.CalcCRC32 == b.Yenc.CalcCRC32,
                "a body decodes differently from memory and from its part file");
  }
  fuzz::check(fromMemory.sink.data() == fromFile.sink.data() &&
                  fromMemory.state.FileCRC == fromFile.state.FileCRC &&
                  fromMemory.state.Written == fromFile.state.Written &&
                  fromMemory.state.Broken == fromFile.state.Broken,
              "a file decodes differently from memory and from its part files");
  const TFileDecodeState &s = fromMemory.state;
  fuzz::check(s.Written >= 0 && s.HighestEnd <= fromMemory.sink.data().size() &&
                  s.FinalSize(params.CorrectPartOffset) >= 0,
              "the file's running state is out of bounds");
  return 0;
}
