#include "engine/decode/ArticleDecoder.h"

#include "engine/decode/ArticleFileName.h"
#include "engine/decode/DecoderCrc.h"
#include "engine/decode/YencHeader.h"
#include "engine/decode/YencKernel.h"
#include "foundation/BufferedStreamReader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

qint64 BoundFileSize(qint64 HeaderSize, qint64 PartCount, qint64 LargestPartBytes) {
  if (HeaderSize <= 0 || PartCount <= 0 || LargestPartBytes <= 0)
    return 0;
  qint64 plausible = MaxYencFileSize;
  if (LargestPartBytes < MaxYencFileSize / PartCount)
    plausible = PartCount * LargestPartBytes;
  return std::min({HeaderSize, plausible, MaxYencFileSize});
}

qint64 TFileDecodeState::FinalSize(bool CorrectPartOffset) const {
  if (!CorrectPartOffset || HeaderSize <= 0)
    return Written;
  // A header size beyond what came is padding, except where parts are missing.
  qint64 holes = 0;
  if (MissingParts > 0 && LargestPart > 0)
    holes =
        LargestPart > MaxYencFileSize / MissingParts ? MaxYencFileSize : LargestPart * MissingParts;
  const qint64 reach = Written > MaxYencFileSize - holes ? MaxYencFileSize : Written + holes;
  return std::max(HighestEnd, std::min(HeaderSize, reach));
}

QString TFileDecodeState::CRCHex() const {
  return QStringLiteral("%1").arg(FileCRC, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

QByteArray crcText(quint32 crc) {
  return QByteArray::number(crc, 16).rightJustified(8, '0').toUpper();
}

// Counts lines and sleeps SleepMs after every SleepLines of them.
class TLineSleeper {
public:
  explicit TLineSleeper(const TDecodeParams &p)
      : m_active(p.SleepMs > 0 && p.SleepLines > 0), m_lines(size_t(std::max(p.SleepLines, 1))),
        m_ms(p.SleepMs) {}
  // Lines left before the next sleep.
  size_t budget() const { return m_active ? m_lines - m_count : SIZE_MAX; }
  void lines(size_t n) {
    if (!m_active)
      return;
    m_count += n;
    while (m_count >= m_lines) {
      m_count -= m_lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
    }
  }

private:
  bool m_active;
  size_t m_lines;
  int m_ms;
  size_t m_count = 0;
};

// Collects decoded bytes in the decode buffer and flushes them to the part
// CRC, the MD5 and the sink. The part's offset is chosen at the first flush,
// once its ypart line is known.
class TPartWriter {
public:
  TPartWriter(QByteArray &buffer, TDecodeSink &sink, TFileDecodeState &state,
              const TDecodeParams &params, TDecodeResult &res)
      : m_buffer(buffer), m_sink(sink), m_state(state), m_params(params), m_res(res) {
    useBuffer();
  }

  unsigned char *&out() { return m_out; }
  size_t room() const { return size_t(m_end - m_out); }

  // Makes room for at least Need bytes; false when the sink failed.
  bool reserve(size_t need) {
    if (room() >= need)
      return true;
    return flush();
  }

  bool flush() {
    const size_t n = size_t(m_out - m_begin);
    m_out = m_begin;
    if (n == 0 || m_res.WriteFailed)
      return !m_res.WriteFailed;
    if (!m_placed)
      choosePlace();
    m_res.PartCRC = UpdateCRC32(m_res.PartCRC, m_begin, qint64(n));
    if (m_params.UpdateMD5)
      m_state.Md5.update(m_begin, n);
    // The sink may keep the buffer and give another in its place.
    const bool written = m_sink.writeBuffer(m_res.Offset + m_res.Length, m_buffer, qint64(n));
    useBuffer();
    if (!written) {
      m_res.WriteFailed = true;
      return false;
    }
    m_res.Length += qint64(n);
    return true;
  }

  // Final flush and the file's running state.
  void finish() {
    flush();
    if (!m_placed)
      m_res.Offset = m_state.Written;
    m_state.FileCRC = DecoderCombineCRC32(m_state.FileCRC, m_res.PartCRC, m_res.Length);
    m_state.Written += m_res.Length;
    m_state.HighestEnd = std::max(m_state.HighestEnd, m_res.Offset + m_res.Length);
    m_state.LargestPart = std::max(m_state.LargestPart, m_res.Length);
    if (m_res.WriteFailed)
      m_state.Broken = true;
  }

  // yEnc: where the part goes.
  bool placeByBegin = false;

private:
  void useBuffer() {
    m_begin = reinterpret_cast<unsigned char *>(m_buffer.data());
    m_out = m_begin;
    m_end = m_begin + m_buffer.size();
  }

  void choosePlace() {
    m_placed = true;
    m_res.Offset = m_state.Written;
    if (!placeByBegin || !m_params.CorrectPartOffset)
      return;
    qint64 begin = 0;
    if (!ParseInt64(m_res.Yenc.PartBegin, begin))
      return; // not a number: after the bytes written so far
    if (begin == 1 || (begin > 1 && begin - 1 < m_params.FileSizeLimit)) {
      m_res.Offset = begin - 1;
      m_res.PlacedByBegin = true;
    } else {
      m_res.BeginRejected = true;
    }
  }

  QByteArray &m_buffer;
  unsigned char *m_begin = nullptr;
  unsigned char *m_out = nullptr;
  unsigned char *m_end = nullptr;
  TDecodeSink &m_sink;
  TFileDecodeState &m_state;
  const TDecodeParams &m_params;
  TDecodeResult &m_res;
  bool m_placed = false;
};

void takeName(TDecodeResult &res, QByteArrayView raw) {
  res.FileName = ArticleHeaderText(raw);
  res.SafeFileName = ArticleSafeFileName(res.FileName);
}

void finishName(const TDecodeResult &res, TFileDecodeState &state) {
  if (state.FileName.isEmpty() && !res.SafeFileName.isEmpty())
    state.FileName = res.SafeFileName;
}

// Character values of the three line encodings, as the UU formulas read
// them: UU takes (code - 32) and 63 of every character; XX and Base64 first
// map their own alphabet onto the UU characters, other characters unchanged.
struct TValueTables {
  unsigned char uu[256];
  unsigned char xx[256];
  unsigned char b64[256];
  signed char xxCount[256];
  bool b64First[256];
  constexpr TValueTables() : uu(), xx(), b64(), xxCount(), b64First() {
    for (int c = 0; c < 256; ++c) {
      uu[c] = static_cast<unsigned char>((c - 32) & 63);
      int x = c, b = c;
      if (c == '+') {
        x = ' ';
        b = '^';
      } else if (c == '-') {
        x = '!';
      } else if (c == '/') {
        b = '_';
      } else if (c >= '0' && c <= '9') {
        x = c - 14;
        b = c + 36;
      } else if (c >= 'A' && c <= 'Z') {
        x = c - 21;
        b = c - 33;
      } else if (c >= 'a' && c <= 'z') {
        x = c - 27;
        b = c - 39;
      }
      xx[c] = static_cast<unsigned char>((x - 32) & 63);
      b64[c] = static_cast<unsigned char>((b - 32) & 63);
      xxCount[c] = -1;
      b64First[c] = c == '+' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                    (c >= 'a' && c <= 'z');
    }
    xxCount[int('-')] = 1;
    for (int c = '0'; c <= '9'; ++c)
      xxCount[c] = static_cast<signed char>(c - '0' + 2);
    for (int c = 'A'; c <= 'Z'; ++c)
      xxCount[c] = static_cast<signed char>(c - 'A' + 12);
    for (int c = 'a'; c <= 'h'; ++c)
      xxCount[c] = static_cast<signed char>(c - 'a' + 38);
  }
};
constexpr TValueTables tables;

// Decodes Groups groups of four characters with the value table into Dst
// (three bytes each).
inline void decodeGroups(const unsigned char *src, size_t groups, const unsigned char *value,
                         unsigned char *dst) {
  for (size_t g = 0; g < groups; ++g, src += 4, dst += 3) {
    const unsigned p = value[src[0]], q = value[src[1]], r = value[src[2]], s = value[src[3]];
    dst[0] = static_cast<unsigned char>((p << 2) | (q >> 4));
    dst[1] = static_cast<unsigned char>(((q & 15) << 4) | (r >> 2));
    dst[2] = static_cast<unsigned char>(((r & 3) << 6) | s);
  }
}

// A UU/XX "begin" line: the word "begin" alone or before a blank. An XX data
// line may start with the letters "begin" (its count character is "b").
bool isBeginLine(QByteArrayView line) {
  return line.startsWith("begin") && (line.size() == 5 || line[5] == ' ');
}

// Base64 data: the alphabet and "=" padding only. Such a line is never a
// MIME header, whatever letters it spells.
bool isBase64Data(QByteArrayView line) {
  for (const char c : line)
    if (!tables.b64First[static_cast<unsigned char>(c)] && c != '=')
      return false;
  return true;
}

// The name of a UU/XX "begin" line: from the 7th character on; a leading
// three-digit mode and blank are dropped when a name follows them.
bool beginLineName(QByteArrayView line, QByteArrayView &name) {
  if (line.size() <= 6)
    return false;
  QByteArrayView text = line.sliced(6);
  if (text.size() > 4 && std::isdigit(static_cast<unsigned char>(text[0])) &&
      std::isdigit(static_cast<unsigned char>(text[1])) &&
      std::isdigit(static_cast<unsigned char>(text[2])) && text[3] == ' ')
    text = text.sliced(4);
  name = text;
  return true;
}

} // namespace

TArticleDecoder::TArticleDecoder() : m_buffer(DecodeBufferSize, Qt::Uninitialized) {}

const char *TArticleDecoder::YencKernelName() {
  return ::YencKernelName();
}

TDecodeResult TArticleDecoder::DecodeYenc(QByteArrayView Input, TDecodeSink &Sink,
                                          TFileDecodeState &State, const TDecodeParams &Params) {
  TDecodeResult res;
  res.Encoding = TArticleEncoding::Yenc;
  res.Yenc.PartBegin = "1";
  res.Yenc.PartEnd = "1";
  TPartWriter writer(m_buffer, Sink, State, Params, res);
  writer.placeByBegin = true;
  TLineSleeper sleeper(Params);
  const TYencKernel kernel = YencKernel();

  const unsigned char *p = reinterpret_cast<const unsigned char *>(Input.data());
  const unsigned char *const end = p + Input.size();
  TYencKernelState ks; // escape flag and line start, shared with the kernel
  bool escapeAtLineStart = false;
  bool headerSeen = false;
  bool done = false;

  while (p < end && !done) {
    if (headerSeen && !(ks.Escape && escapeAtLineStart)) {
      if (!writer.reserve(64))
        break;
      const TYencKernelRun run =
          kernel(p, size_t(end - p), writer.out(), writer.room(), ks, sleeper.budget());
      p += run.Consumed;
      writer.out() += run.Produced;
      sleeper.lines(run.Lines);
      escapeAtLineStart = false; // the kernel stops before an "=" at a line start
      // The kernel stops before an "=" that begins a line; anything else
      // (end of input, a full buffer, a sleep) is taken up by the loop.
      if (p >= end || *p != '=' || !ks.LineStart)
        continue;
    } else if (!headerSeen && !ks.Escape) {
      // Before the header nothing is decoded: go straight to the next '='.
      const unsigned char *q =
          static_cast<const unsigned char *>(std::memchr(p, '=', size_t(end - p)));
      if (!q)
        break;
      if (q > p) {
        const unsigned char *b = q;
        while (b > p && b[-1] == '\r')
          --b;
        if (b > p)
          ks.LineStart = b[-1] == '\n';
        p = q;
      }
    }
    const unsigned char c = *p;
    // A control line: "=y" at the start of a line. Its text runs to the LF,
    // CRs dropped; the LF itself is then counted as a line end.
    if (ks.Escape && c == 'y' && escapeAtLineStart) {
      ks.Escape = false;
      const unsigned char *lf =
          static_cast<const unsigned char *>(std::memchr(p, '\n', size_t(end - p)));
      const unsigned char *lineEnd = lf ? lf : end;
      QByteArray line(reinterpret_cast<const char *>(p), lineEnd - p);
      line.replace('\r', QByteArrayView());
      p = lineEnd;
      switch (ParseYencControlLine(line, res.Yenc, headerSeen)) {
      case TYencControl::Begin:
        if (headerSeen) {
          done = true; // the next article's header: this one ends here
        } else {
          // Also without name=: the data follows, and the caller names it.
          headerSeen = true;
          res.HeaderFound = true;
        }
        break;
      case TYencControl::End:
        done = true;
        break;
      case TYencControl::Part:
      case TYencControl::Other:
        break;
      }
      continue;
    }
    ++p;
    if (c == '\n') {
      sleeper.lines(1);
      ks.LineStart = true;
      continue;
    }
    if (c == '\r')
      continue;
    if (c == '=') {
      ks.Escape = true;
      escapeAtLineStart = ks.LineStart;
      ks.LineStart = false;
      continue;
    }
    ks.LineStart = false;
    if (headerSeen) {
      if (!writer.reserve(1))
        break;
      *writer.out()++ = static_cast<unsigned char>(c - (ks.Escape ? 106 : 42));
    }
    ks.Escape = false;
  }
  writer.finish();

  res.Yenc.CalcCRC32 = crcText(res.PartCRC);
  res.FileName = res.Yenc.Name;
  res.SafeFileName = ArticleSafeFileName(res.Yenc.Name);
  res.CRCFailed = !res.Yenc.CRCMatches();
  if (res.CRCFailed)
    State.Broken = true;
  if (State.HeaderSize == 0 && !res.Yenc.Size.isEmpty()) {
    qint64 size = 0;
    if (ParseInt64(res.Yenc.Size, size) && size > 0) {
      size = std::min(size, MaxYencFileSize);
      if (Params.FileSizeLimit > 0)
        size = std::min(size, Params.FileSizeLimit);
      State.HeaderSize = size;
    }
  }
  finishName(res, State);
  return res;
}

TDecodeResult TArticleDecoder::decodeUUFamily(TUUAlphabet Alphabet, QByteArrayView Input,
                                              TDecodeSink &Sink, TFileDecodeState &State,
                                              const TDecodeParams &Params) {
  TDecodeResult res;
  res.Encoding =
      Alphabet == TUUAlphabet::UU ? TArticleEncoding::Uuencode : TArticleEncoding::Xxencode;
  TPartWriter writer(m_buffer, Sink, State, Params, res);
  TLineSleeper sleeper(Params);
  const unsigned char *value = Alphabet == TUUAlphabet::UU ? tables.uu : tables.xx;
  TBufferedStreamReader lines(Input);
  QByteArrayView line;
  while (lines.ReadLn(line) >= 0) {
    sleeper.lines(1);
    if (line.isEmpty())
      continue;
    if (isBeginLine(line)) {
      QByteArrayView name;
      if (beginLineName(line, name))
        takeName(res, name);
      continue;
    }
    if (line == "end")
      break;
    const unsigned char first = static_cast<unsigned char>(line[0]);
    int count = 0;
    if (Alphabet == TUUAlphabet::UU) {
      if (first < '!' || first > 'M')
        continue;
      count = first - 32;
    } else {
      count = tables.xxCount[first];
      if (count < 0 || (line.size() - 1) % 4 != 0)
        continue;
    }
    // A line shorter than its count says carries too few bytes: skipped.
    const size_t groups = size_t(line.size() - 1) / 4;
    if (groups * 3 < size_t(count))
      continue;
    if (!writer.reserve(48))
      break;
    const size_t needed = (size_t(count) + 2) / 3;
    decodeGroups(reinterpret_cast<const unsigned char *>(line.data()) + 1, needed, value,
                 writer.out());
    writer.out() += count;
  }
  writer.finish();
  finishName(res, State);
  return res;
}

TDecodeResult TArticleDecoder::DecodeUU(QByteArrayView Input, TDecodeSink &Sink,
                                        TFileDecodeState &State, const TDecodeParams &Params) {
  return decodeUUFamily(TUUAlphabet::UU, Input, Sink, State, Params);
}

TDecodeResult TArticleDecoder::DecodeXX(QByteArrayView Input, TDecodeSink &Sink,
                                        TFileDecodeState &State, const TDecodeParams &Params) {
  return decodeUUFamily(TUUAlphabet::XX, Input, Sink, State, Params);
}

TDecodeResult TArticleDecoder::DecodeBase64(QByteArrayView Input, TDecodeSink &Sink,
                                            TFileDecodeState &State, const TDecodeParams &Params) {
  TDecodeResult res;
  res.Encoding = TArticleEncoding::Base64;
  TPartWriter writer(m_buffer, Sink, State, Params, res);
  TLineSleeper sleeper(Params);
  TBufferedStreamReader lines(Input);
  QByteArrayView line;
  while (lines.ReadLn(line) >= 0) {
    sleeper.lines(1);
    if (line.isEmpty())
      continue;
    // The key counts on header lines only: data lines hold nothing but the
    // alphabet and "=" padding (and seldom an "=" at all).
    const qsizetype key = std::memchr(line.data(), '=', size_t(line.size())) && !isBase64Data(line)
                              ? line.indexOf("filename=")
                              : -1;
    if (key >= 0) {
      // The name after "filename=", its quotes removed.
      QByteArrayView rest = line.sliced(key + 9);
      if (rest.startsWith('"'))
        rest = rest.sliced(1);
      QByteArray name = rest.toByteArray();
      name.replace('"', QByteArrayView());
      takeName(res, name);
      continue;
    }
    if (line.contains(' '))
      continue; // a MIME header
    if (!tables.b64First[static_cast<unsigned char>(line[0])] || line.size() % 4 != 0)
      continue;
    const size_t groups = size_t(line.size()) / 4;
    size_t count = groups * 3;
    if (line[line.size() - 2] == '=')
      count -= 2;
    else if (line[line.size() - 1] == '=')
      count -= 1;
    const unsigned char *src = reinterpret_cast<const unsigned char *>(line.data());
    size_t done = 0;
    while (done < count) {
      if (!writer.reserve(3))
        break;
      const size_t fit = std::min((count - done + 2) / 3, writer.room() / 3);
      decodeGroups(src + done / 3 * 4, fit, tables.b64, writer.out());
      const size_t produced = std::min(fit * 3, count - done);
      writer.out() += produced;
      done += produced;
    }
    if (res.WriteFailed)
      break;
  }
  writer.finish();
  finishName(res, State);
  return res;
}

TDecodeResult TArticleDecoder::StoreUndecoded(QByteArrayView Input, TDecodeSink &Sink,
                                              TFileDecodeState &State) {
  TDecodeResult res;
  res.Encoding = TArticleEncoding::Unknown;
  res.Offset = State.Written;
  if (!Sink.writeAt(res.Offset, Input.data(), Input.size())) {
    res.WriteFailed = true;
    State.Broken = true;
    return res;
  }
  res.Length = Input.size();
  State.Written += res.Length;
  State.HighestEnd = std::max(State.HighestEnd, res.Offset + res.Length);
  return res;
}

TDecodeResult TArticleDecoder::Decode(TArticleEncoding Encoding, QByteArrayView Input,
                                      TDecodeSink &Sink, TFileDecodeState &State,
                                      const TDecodeParams &Params) {
  switch (Encoding) {
  case TArticleEncoding::Yenc:
    return DecodeYenc(Input, Sink, State, Params);
  case TArticleEncoding::Uuencode:
    return DecodeUU(Input, Sink, State, Params);
  case TArticleEncoding::Xxencode:
    return DecodeXX(Input, Sink, State, Params);
  case TArticleEncoding::Base64:
    return DecodeBase64(Input, Sink, State, Params);
  case TArticleEncoding::Unknown:
    break;
  }
  return StoreUndecoded(Input, Sink, State);
}
