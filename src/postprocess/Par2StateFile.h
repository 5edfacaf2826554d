#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TPar2;

// Reader and writer of the post-processing state file "par2info.zdk": the
// header "Ver" and a version byte, then one record per set. Integers are
// little-endian, strings a signed 32-bit length and that many bytes of UTF-8.

inline constexpr int Par2InfoVersion = 8;

// A bounded reader over the file's bytes: every length and count is checked
// against what is left before anything is allocated, so a damaged or hostile
// file ends the reading instead of the process.
class TStateReader {
public:
  TStateReader(const char *Data, qint64 Size) : m_data(Data), m_size(Size) {}
  bool ok() const { return m_ok; }
  bool atEnd() const { return m_pos >= m_size; }
  qint64 position() const { return m_pos; }
  qint64 left() const { return m_size - m_pos; }
  void seek(qint64 Pos) { m_pos = Pos; }

  quint8 u8();
  bool boolean() { return u8() != 0; }
  qint32 i32();
  quint32 u32() { return quint32(i32()); }
  qint64 i64();
  QString string();
  bool bytes(void *Out, qint64 Count);
  // A count of Size-byte items that must fit in the rest; -1 (and failure)
  // when it is negative or does not fit.
  qint32 count(qint64 ItemSize);
  void fail() { m_ok = false; }

private:
  const char *m_data;
  qint64 m_size;
  qint64 m_pos = 0;
  bool m_ok = true;
};

class TStateWriter {
public:
  void u8(quint8 V) { m_out.append(char(V)); }
  void boolean(bool V) { u8(V ? 1 : 0); }
  void i32(qint32 V);
  void u32(quint32 V) { i32(qint32(V)); }
  void i64(qint64 V);
  void string(const QString &V);
  void bytes(const void *Data, qint64 Count) {
    m_out.append(static_cast<const char *>(Data), Count);
  }
  const QByteArray &data() const { return m_out; }

private:
  QByteArray m_out;
};

// The header: "Ver" + version byte. ReadStateHeader gives the version (0
// when the file does not begin with "Ver", reading then from its first byte;
// a version above Par2InfoVersion reads as that one).
void WriteStateHeader(TStateWriter &Out);
int ReadStateHeader(TStateReader &In);

// Reads the sets of a state file's bytes into Sets (appended). A record that
// cannot be read whole ends the reading; the sets before it stay. False (and
// Error) when a record was dropped.
bool ReadPar2InfoBytes(const QByteArray &Bytes, std::vector<std::unique_ptr<TPar2>> &Sets,
                       QString *Error = nullptr);

// The state file's bytes for these sets, in this order.
QByteArray WritePar2InfoBytes(const std::vector<const TPar2 *> &Sets);

// Reads the file at Path (nothing when it does not exist or holds at most 3
// bytes).
bool ReadPar2InfoFile(const QString &Path, std::vector<std::unique_ptr<TPar2>> &Sets,
                      QString *Error = nullptr);

// Writes the file at Path through a temporary file that replaces it only when
// complete (owner-only: records hold archive passwords); with no sets the file
// is deleted. On failure the old file stays.
bool SavePar2InfoFile(const QString &Path, const std::vector<const TPar2 *> &Sets,
                      QString *Error = nullptr);
