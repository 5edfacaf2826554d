#pragma once

#include "engine/decode/ArticleEncoding.h"
#include "engine/decode/DecodeSink.h"
#include "engine/decode/Md5Context.h"
#include "engine/decode/Yencres.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Sane limits for numbers read from article headers.
inline constexpr qint64 MaxYencFileSize = qint64(1) << 44; // 16 TiB
inline constexpr qint64 MaxYencPartNumber = 10'000'000;
// The decode buffer of the decoder thread: decoded bytes are flushed to the
// sink, the CRC-32 and the MD5 in blocks of this size.
inline constexpr qsizetype DecodeBufferSize = 262'144;

// A file size taken from an article header, bounded by what the caller knows
// of the file's parts: a part never decodes to more bytes than it holds, so a
// file of PartCount parts is at most PartCount x LargestPartBytes (the largest
// stored part, or the segment size the posting gives). Negative values give 0.
qint64 BoundFileSize(qint64 HeaderSize, qint64 PartCount, qint64 LargestPartBytes);

// Settings of one decode call.
struct TDecodeParams {
  // Place yEnc parts at their "begin=" - 1 instead of after the bytes written
  // so far (the setting CorrectPartOffset).
  bool CorrectPartOffset = false;
  // Upper bound of the file (BoundFileSize): a part is placed by its begin=
  // only when begin - 1 lies below it; 0 lets only begin=1 be placed.
  qint64 FileSizeLimit = 0;
  // After every SleepLines lines the decoder sleeps SleepMs milliseconds (the
  // settings DecoderSleepCycleLines and DecoderSleepCycle); 0 never sleeps.
  int SleepLines = 4000;
  int SleepMs = 0;
  // Feed the decoded bytes into the file's MD5.
  bool UpdateMD5 = true;
};

// The running state of one output file, handed from part to part.
class TFileDecodeState {
public:
  quint32 FileCRC = 0;    // standard CRC-32 of all decoded bytes, in decode order
  TMd5Context Md5;        // MD5 of the same bytes
  qint64 Written = 0;     // decoded bytes written so far ("written")
  qint64 HighestEnd = 0;  // end of the furthest byte written
  qint64 HeaderSize = 0;  // size= of the first yEnc part that had a number, bounded
  qint64 LargestPart = 0; // the most bytes one part decoded to
  int MissingParts = 0;
  bool Broken = false; // a part was missing or failed its CRC check
  QString FileName;    // the first non-empty safe name a part reported

  // A part that does not exist: the file is broken; with CorrectPartOffset
  // its place stays a hole of zeros, otherwise the next part follows on.
  void MarkMissingPart() {
    Broken = true;
    ++MissingParts;
  }
  // The size the output is cut to at the end: with CorrectPartOffset and a
  // header size, the header size as far as the bytes written and the holes of
  // the missing parts (each at most the largest part) reach it, but never
  // less than the furthest byte written; otherwise the bytes written.
  qint64 FinalSize(bool CorrectPartOffset) const;
  // CRC-32 as 8 upper-case hexadecimal digits.
  QString CRCHex() const;
};

// What one decode call found and did.
struct TDecodeResult {
  TArticleEncoding Encoding = TArticleEncoding::Unknown;
  Yencres Yenc;               // yEnc control lines (yEnc only)
  QString FileName;           // the name as the article carries it (for logs); may be empty
  QString SafeFileName;       // the same made a bare safe file name: the one for the disk
  qint64 Offset = 0;          // where the part's bytes were written
  qint64 Length = 0;          // decoded bytes written
  quint32 PartCRC = 0;        // CRC-32 of this part's decoded bytes
  bool HeaderFound = false;   // yEnc: a ybegin line was seen (with or without name=)
  bool PlacedByBegin = false; // written at begin - 1 (CorrectPartOffset)
  bool BeginRejected = false; // begin= outside the file's bounds: written at Written
  bool CRCFailed = false;     // yEnc: the part's CRC is missing or differs
  bool WriteFailed = false;   // the sink refused a write: the output is incomplete
};

// The article decoders. One instance per decoder thread: it owns the decode
// buffer and keeps no other state between calls. Each call decodes one
// article body from memory, writes the bytes to the sink, updates the file's
// running CRC-32, MD5, written count, broken flag and name in State, and never
// fails on bad encoded text (lines that fit no rule are skipped).
class TArticleDecoder {
public:
  TArticleDecoder();

  TDecodeResult DecodeYenc(QByteArrayView Input, TDecodeSink &Sink, TFileDecodeState &State,
                           const TDecodeParams &Params = {});
  TDecodeResult DecodeUU(QByteArrayView Input, TDecodeSink &Sink, TFileDecodeState &State,
                         const TDecodeParams &Params = {});
  TDecodeResult DecodeXX(QByteArrayView Input, TDecodeSink &Sink, TFileDecodeState &State,
                         const TDecodeParams &Params = {});
  TDecodeResult DecodeBase64(QByteArrayView Input, TDecodeSink &Sink, TFileDecodeState &State,
                             const TDecodeParams &Params = {});
  // "Unknown": the body is stored unchanged after the bytes written so far;
  // the CRC-32 and MD5 are not kept for it.
  TDecodeResult StoreUndecoded(QByteArrayView Input, TDecodeSink &Sink, TFileDecodeState &State);

  // The decoder of Encoding.
  TDecodeResult Decode(TArticleEncoding Encoding, QByteArrayView Input, TDecodeSink &Sink,
                       TFileDecodeState &State, const TDecodeParams &Params = {});

  // The yEnc kernel this processor runs ("avx2", "sse2" or "scalar").
  static const char *YencKernelName();

private:
  enum class TUUAlphabet { UU, XX };
  TDecodeResult decodeUUFamily(TUUAlphabet Alphabet, QByteArrayView Input, TDecodeSink &Sink,
                               TFileDecodeState &State, const TDecodeParams &Params);
  QByteArray m_buffer;
};
