#pragma once

#include <QByteArray>
#include <QList>

// Fixture makers for the article decoders: random file contents and the
// article bodies that yEnc, UU, XX and Base64 encoders produce for them, as a
// news client stores them (dot-unstuffed, lines ended by CR LF or LF).

QByteArray RandomBytes(qsizetype Size, quint32 Seed);
quint32 Crc32Of(const QByteArray &Data);
QByteArray Md5Of(const QByteArray &Data);
// 8 upper-case hexadecimal digits.
QByteArray CrcHex(quint32 Crc);

enum class TFixtureCrc { Correct, Wrong, Missing };

struct TYencFixture {
  int LineLength = 128;
  bool CrLf = true;
  // Escape '.' at the start of a line, and TAB and blank at either end.
  bool EscapeEdges = true;
  TFixtureCrc PartCrc = TFixtureCrc::Correct; // pcrc32= (multi-part) or crc32= (single)
  bool FileCrcOnLastPart = true;              // crc32= of the whole file on the last part
  QByteArray Name = "file.bin";
  QByteArray Headers; // article header lines before the body (without the blank line)
  // Another encoder's data lines (ending in a line break) instead of ours;
  // null: ours.
  QByteArray (*EncodeLines)(const QByteArray &Data, int LineLength) = nullptr;
};

// The yEnc data lines of Data (no control lines).
QByteArray YencEncodeLines(const QByteArray &Data, const TYencFixture &Options);

// One single-part yEnc article.
QByteArray YencArticle(const QByteArray &File, const TYencFixture &Options = {});

// One yEnc part of a multi-part posting: part Part (1-based) of Total, the
// bytes Begin .. End (1-based, inclusive) of File.
QByteArray YencPartArticle(const QByteArray &File, int Part, int Total, qint64 Begin, qint64 End,
                           const TYencFixture &Options = {});

// The articles of a whole multi-part posting, parts of PartSize bytes.
QList<QByteArray> YencPosting(const QByteArray &File, qint64 PartSize,
                              const TYencFixture &Options = {});

struct TLineFixture {
  bool CrLf = true;
  QByteArray Name = "file.bin";
  QByteArray Mode = "644"; // empty: "begin <name>"
  bool BeginLine = true;
  bool EndLines = true;    // UU: the "`" line and "end"; XX: "+" and "end"
  bool MimeHeaders = true; // Base64: the MIME part headers with filename=
};

QByteArray UUArticle(const QByteArray &File, const TLineFixture &Options = {});
QByteArray XXArticle(const QByteArray &File, const TLineFixture &Options = {});
QByteArray Base64Article(const QByteArray &File, const TLineFixture &Options = {});

// The UU and XX data lines alone, from a given byte offset of File, for
// articles that carry one piece of a file.
QByteArray UUEncodeLines(const QByteArray &Data, bool CrLf);
QByteArray XXEncodeLines(const QByteArray &Data, bool CrLf);
